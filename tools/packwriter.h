// Builds packs: for the tests' fixtures and the sample pack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The longest comment the format has room for: a reader shows no more than
// this, and takes what follows for entries. make_pack writes any length, for
// tests of packs beyond the format.
constexpr size_t pack_comment_limit = 50000;

struct PackEntry {
    std::string stored_name;  // at most 128 bytes, stored as given
    std::string data;         // plain; stored swapped
};

std::string nibble_swapped(const std::string& s);

// The 148-byte pack header.
std::string pack_header_bytes(uint16_t entry_count, uint32_t first_entry_offset,
                              const std::string& packer_name);

// An entry header with a sound checksum, followed by the swapped data.
std::string entry_bytes(const PackEntry& e);

// A whole pack: header, comment and entries, with entry_count the number of
// entries given.
std::string make_pack(const std::string& comment, const std::string& packer_name,
                      const std::vector<PackEntry>& entries);

void put_le16(std::string& s, size_t at, uint16_t v);
void put_le32(std::string& s, size_t at, uint32_t v);
