// Listing a pack: each entry's header read and its data passed over,
// nothing written and nothing asked; and each entry's member of the JSON
// listing, for a list and a test.
#pragma once

#include <cstdint>
#include <string>

#include "pack/stream.h"

// Lists the entry whose header read_entry_header has just read, a bad name
// too: on standard output, or with json as a member of the listing's
// "entries"; adds its size to *bytes.
void list_entry(PackStream* pack, uint64_t* bytes, bool json);

// The entry just read as a member of "entries": held is how many of its
// bytes the pack holds, sha256 its digest or null, problem what went wrong
// or null.
void json_entry(const std::string& stored, uint32_t held, const char* sha256,
                const char* problem);
// Its members alone, in an object the caller has begun.
void json_entry_members(const std::string& stored, uint32_t held, const char* sha256,
                        const char* problem);
