// Directory separators on Windows; the rules for the names themselves are
// those of any system a file may land on (platform/portable_names.cpp).
#include "platform/platform.h"

char plat_dir_separator() { return '\\'; }

bool plat_is_dir_separator(char c) { return c == '\\' || c == '/'; }
