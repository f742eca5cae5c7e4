#include "pack/names.h"

#include <cstring>

std::string stored_name_text(const EntryHeader& h) {
    const char* p = reinterpret_cast<const char*>(h.stored_name);
    return std::string(p, strnlen(p, stored_name_len));
}

std::string base_name(const std::string& stored) {
    size_t cut = stored.find_last_of("\\/");
    return cut == std::string::npos ? stored : stored.substr(cut + 1);
}

bool base_name_usable(const std::string& base) {
    return !base.empty() && base != "." && base != "..";
}
