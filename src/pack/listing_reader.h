// Reads back a listing that `tolvex -l --json --exact` wrote, for -c
// --from: one JSON object (one line of JSON Lines), of which it keeps what
// remaking the pack needs and passes over the rest. The listing comes from
// outside: every length is bounded, every byte checked, and a listing it
// can't take is said, never trusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pack/format.h"

struct ListedEntry {
    uint8_t header[entry_header_size];  // as the pack held it
    bool has_file;                      // "file" a name, not null
    std::string file;                   // UTF-8, as listed, not checked here
    bool has_data;                      // the data is in the listing itself
    uint64_t data_at;                   // where its hex digits begin in the listing
    uint64_t data_size;                 // in bytes, half the digits
    bool cut;                           // the pack ended inside its data,
    uint32_t held;                      // after this many bytes
    bool has_sha256;                    // the SHA-256 of its data
    uint8_t sha256[32];
};

struct Listing {
    uint8_t header[pack_header_size];   // as the pack held it
    size_t header_size;                 // fewer where the pack was shorter
    std::string comment;                // its bytes, code page 437
    std::string tail;                   // bytes after the last entry, too few for one
    std::vector<ListedEntry> entries;
};

// Reads the listing at path (opened with plat_pack_open: no pack is read
// meanwhile). False, with *why saying what is wrong and *at where, for a
// listing it can't take.
bool read_listing(const std::string& path, Listing* l, const char** why, uint64_t* at);

// The data of the entries read with has_data: the listing opened again
// and read forward, the entries asked for in their order. listing_hex_at
// decodes the n bytes whose hex digits begin at the listing's offset at;
// false where the listing can't be read or has changed since.
bool listing_reopen(const std::string& path);
bool listing_hex_at(uint64_t at, uint8_t* to, size_t n);
void listing_close();
