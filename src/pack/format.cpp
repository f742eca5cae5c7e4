#include "pack/format.h"

#include <cstring>

const uint8_t pack_signature[signature_len] = {'-', '-', '0', '-', '-', 0};

PackHeader pack_header;
EntryHeader entry_header;

void decode_pack_header(const uint8_t* raw, PackHeader* h) {
    memcpy(h->signature, raw + ph_signature, signature_len);
    h->entry_count = get_le16(raw + ph_entry_count);
    h->first_entry_offset = get_le32(raw + ph_first_entry_offset);
    memcpy(h->packer_name, raw + ph_packer_name, packer_name_len);
}

void decode_entry_header(const uint8_t* raw, EntryHeader* h) {
    h->name_checksum = get_le32(raw + eh_name_checksum);
    h->data_size = get_le32(raw + eh_data_size);
    memcpy(h->stored_name, raw + eh_stored_name, stored_name_len);
}

uint16_t compute_name_checksum(const EntryHeader& h) {
    uint16_t sum = 0;
    for (uint8_t b : h.stored_name)
        sum = static_cast<uint16_t>(sum + b);
    return sum;
}

bool name_is_sound(const EntryHeader& h) {
    return h.name_checksum == compute_name_checksum(h);
}

uint32_t comment_length(const PackHeader& h) {
    if (h.first_entry_offset < pack_header_size)
        return 0;
    uint32_t len = h.first_entry_offset - static_cast<uint32_t>(pack_header_size);
    return len < comment_limit ? len : static_cast<uint32_t>(comment_limit);
}
