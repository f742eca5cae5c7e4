// The entries of a pack as the files of one folder, read once from the
// headers, for a program that then reads any of them at any offset (the
// mount). Nothing is shown and nothing ends the program here: a failure is
// the caller's to report.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pack/stream.h"

enum IndexStatus { index_read, index_not_a_pack };

// The most files an index holds: as many entries as a pack's header can
// count, so its memory stays bounded whatever the pack's size.
constexpr size_t index_entry_limit = 65535;

struct IndexEntry {
    uint64_t data_at;      // where its data begins in the pack
    uint64_t header_hash;  // of its 144 header bytes, to know them again
    uint32_t size;         // the bytes of it that the pack holds
    uint32_t name_at;      // its file name: pack_index.names[name_at, +name_len)
    uint16_t name_len;
};

struct PackIndex {
    // One entry a name, in the pack's order; of two entries that extraction
    // would write to the same file, the later, which `-o` leaves there.
    std::vector<IndexEntry> entries;
    std::vector<uint32_t> by_name;  // entries' positions, sorted by name
    std::string names;
    std::string comment;  // decoded, as stored
    bool cut_short;       // an entry lacks some of its data
    bool beyond_limit;    // entries after index_entry_limit were left out
};

extern PackIndex pack_index;

// Reads the header, the comment and every entry header of the open pack,
// passing over the data. Entries whose stored name fails its checksum, whose
// file name the system refuses, or is longer than name_max bytes, are left
// out, as extraction makes no file of them.
IndexStatus read_pack_index(PackStream* pack, PackIndex* index, size_t name_max);

std::string_view index_name(const PackIndex& index, const IndexEntry& e);

// The entry of that file name, or -1.
long index_find(const PackIndex& index, std::string_view name);

// A hash of an entry's raw header bytes (entry_header_size of them).
uint64_t entry_header_hash(const uint8_t* raw);
