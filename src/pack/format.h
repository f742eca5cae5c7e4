// Layout of a pack: a 148-byte pack header, the comment, then entries, each
// a 144-byte entry header followed by its data. Integers are little-endian;
// comment, packer name and data are stored with their nibbles swapped.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t pack_header_size = 148;
constexpr size_t entry_header_size = 144;

// Offsets inside the pack header.
constexpr size_t ph_signature = 2;
constexpr size_t ph_entry_count = 89;
constexpr size_t ph_first_entry_offset = 91;
constexpr size_t ph_packer_name = 95;

// Offsets inside the entry header.
constexpr size_t eh_name_checksum = 0;
constexpr size_t eh_data_size = 4;
constexpr size_t eh_stored_name = 10;

constexpr size_t signature_len = 6;
constexpr size_t packer_name_len = 50;
constexpr size_t stored_name_len = 128;
constexpr size_t comment_limit = 50000;

extern const uint8_t pack_signature[signature_len];  // "--0--" and its NUL

struct PackHeader {
    uint8_t signature[signature_len];
    uint16_t entry_count;
    uint32_t first_entry_offset;
    uint8_t packer_name[packer_name_len];  // swapped until read_pack_header
};

struct EntryHeader {
    uint32_t name_checksum;
    uint32_t data_size;
    uint8_t stored_name[stored_name_len];  // plain, NUL-ended when shorter
};

extern PackHeader pack_header;
extern EntryHeader entry_header;

inline uint8_t swap_nibbles(uint8_t b) {
    return static_cast<uint8_t>((b << 4) | (b >> 4));
}

// A block of them at once is plat_swap_nibbles, in the form fastest where it runs.

inline uint16_t get_le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t get_le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Fill the records from their raw bytes, exactly pack_header_size and
// entry_header_size long.
void decode_pack_header(const uint8_t* raw, PackHeader* h);
void decode_entry_header(const uint8_t* raw, EntryHeader* h);

// Sum of all 128 name bytes, those after the NUL included, in 16 bits.
uint16_t compute_name_checksum(const EntryHeader& h);

// True when the stored checksum matches: its upper 16 bits must be zero.
bool name_is_sound(const EntryHeader& h);

// How many comment bytes follow the pack header. An offset below the header
// means there is no comment; the format caps a comment at comment_limit.
uint32_t comment_length(const PackHeader& h);
