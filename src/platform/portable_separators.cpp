// The separators and the unusable names of the systems whose names follow
// the rules of any system a file may land on (portable_names.cpp): Windows,
// the web edition and DOS.
#include "platform/platform.h"

// A colon would name a drive ("C:README.TXT") or a file's stream.
const char* plat_name_separators() { return "\\/:"; }

// Only the names of the directories themselves, and no name at all, can't
// be had on any system.
bool plat_name_usable(const std::string& name) {
    return !name.empty() && name != "." && name != "..";
}
