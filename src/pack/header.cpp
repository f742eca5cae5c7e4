#include "pack/header.h"

#include <cstring>

#include "console/channels.h"
#include "finish.h"
#include "pack/format.h"
#include "pack/recover.h"

void read_pack_header(PackStream* pack) {
    // A file shorter than the header leaves the rest of it zero, which the
    // signature test then refuses.
    uint8_t raw[pack_header_size] = {};
    pack_read(pack, raw, sizeof raw);
    decode_pack_header(raw, &pack_header);

    if (recovering)
        recover_begin(pack);
    if (memcmp(pack_header.signature, pack_signature, signature_len) != 0 &&
        !(recovering && recover_pack_header(pack)))
        fail(status_not_a_pack, "\xFE Unknown pack format\n\n");

    // Shown as it is stored, control bytes and all; a pack that ends inside
    // its comment shows what is there.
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
        left -= static_cast<uint32_t>(got);
    }

    if (recover_cut)
        report_comment_cut(length - left, length);

    for (uint8_t& b : pack_header.packer_name)
        b = swap_nibbles(b);
    out_printf("\xFE File packed by %.*s\n",
               static_cast<int>(strnlen(reinterpret_cast<const char*>(pack_header.packer_name),
                                        packer_name_len)),
               reinterpret_cast<const char*>(pack_header.packer_name));
}
