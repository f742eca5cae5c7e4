#include "pack/header.h"

#include <cstring>

#include "console/channels.h"
#include "pack/exact.h"
#include "pack/json.h"
#include "pack/recover.h"

uint8_t pack_header_raw[pack_header_size];

bool read_pack_header(PackStream* pack) {
    // A file shorter than the header leaves the rest of it zero, which the
    // signature test then refuses.
    memset(pack_header_raw, 0, sizeof pack_header_raw);
    pack_read(pack, pack_header_raw, sizeof pack_header_raw);
    decode_pack_header(pack_header_raw, &pack_header);
    if (recovering)
        recover_begin();
    if (memcmp(pack_header.signature, pack_signature, signature_len) == 0 ||
        (recovering && recover_pack_header(pack)))
        return true;
    out_printf("\xFE Unknown pack format\n\n");
    return false;
}

void show_comment(PackStream* pack, bool json) {
    // Shown as it is stored, control bytes and all; a pack that ends inside
    // its comment shows what is there.
    if (json) {
        json_key("comment");
        json_string_begin();
    }
    uint32_t left = comment_length(pack_header);
    uint32_t length = left;
    if (recovering)
        recover_comment(pack, left);
    while (left > 0) {
        size_t got;
        uint8_t* chunk = recover_data(pack, left, &got);
        if (got == 0)
            break;
        for (size_t i = 0; i < got; i++)
            chunk[i] = swap_nibbles(chunk[i]);
        out_text(reinterpret_cast<const char*>(chunk), got);
        if (json)
            json_string_cp437(chunk, got);
        exact_comment(chunk, got);
        left -= static_cast<uint32_t>(got);
    }
    if (json)
        json_string_end();
    if (recover_cut)
        report_cut("the comment", length - left, length);

    for (uint8_t& b : pack_header.packer_name)
        b = swap_nibbles(b);
    int len = static_cast<int>(
        strnlen(reinterpret_cast<const char*>(pack_header.packer_name), packer_name_len));
    out_printf("\xFE File packed by %.*s\n", len,
               reinterpret_cast<const char*>(pack_header.packer_name));
    if (json) {
        json_key("packer");
        json_cp437(pack_header.packer_name, static_cast<size_t>(len));
    }
}
