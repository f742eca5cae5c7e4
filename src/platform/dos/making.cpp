// TOLVEX.COM makes no packs (src/make_options_none.cpp): there is never a
// temporary file to remove at the end. TOLVMAKE.COM's making is maker.cpp.
#include "platform/platform.h"

void plat_new_pack_discard() {}
