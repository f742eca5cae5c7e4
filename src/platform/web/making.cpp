// Making a pack is not in this build: the page gives the program one pack
// to read and a folder or a zip to write, no files to read. -c says so and
// writes nothing; the steps below are never reached.
#include "platform/platform.h"

bool plat_makes_packs() { return false; }

PlatKind plat_kind_of(const std::string&, uint64_t*) { return plat_kind_missing; }

bool plat_is_link(const std::string&) { return false; }

bool plat_same_file(const std::string&, const std::string&) { return false; }

bool plat_path_is_absolute(const std::string&) { return false; }

bool plat_dir_names(const std::string&, std::vector<std::string>*) { return false; }

bool plat_input_open(const std::string&) { return false; }

long plat_input_read(uint8_t*, size_t) { return -1; }

void plat_input_close() {}

bool plat_new_pack_begin(const std::string&) { return false; }

size_t plat_new_pack_write(const uint8_t*, size_t) { return 0; }

bool plat_new_pack_commit(const std::string&, bool) { return false; }

void plat_new_pack_discard() {}
