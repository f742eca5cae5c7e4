// The DOS build writes no JSON listing: its one 64 KiB segment has no room
// for the writer and the SHA-256 of the entries, whose digests only the
// listing shows. --json is refused there; these are never called.
#include "pack/exact.h"
#include "pack/json.h"
#include "pack/sha256.h"

bool json_listing_built() { return false; }

void json_begin_object() {}
void json_end_object() {}
void json_begin_array() {}
void json_end_array() {}
void json_key(const char*) {}
void json_cp437(const uint8_t*, size_t) {}
void json_string_begin() {}
void json_string_cp437(const uint8_t*, size_t) {}
void json_string_end() {}
void json_utf8(const std::string&) {}
void json_number(uint64_t) {}
void json_bool(bool) {}
void json_null() {}
void json_hex(const uint8_t*, size_t) {}
void json_string_hex(const uint8_t*, size_t) {}
void json_number_pairs(const uint64_t (*)[2], size_t) {}
bool json_line_end() { return true; }
bool json_written() { return true; }

void sha256_begin(Sha256*) {}
void sha256_add(Sha256*, const uint8_t*, size_t) {}
void sha256_end(Sha256*, char hex[65]) { hex[0] = '\0'; }

bool exact_listing;
void exact_comment(const uint8_t*, size_t) {}
void exact_list_entry(PackStream*, const std::string&, const std::string&) {}
void exact_pack_end(PackStream*) {}
void exact_pack_json() {}
