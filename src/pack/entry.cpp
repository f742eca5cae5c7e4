#include "pack/entry.h"

#include "console/channels.h"
#include "pack/names.h"
#include "pack/recover.h"

bool pack_ended_early;
uint32_t entries_rejected;
uint8_t entry_header_raw[entry_header_size];
uint64_t entry_offset;

bool read_entry_header(PackStream* pack) {
    if (recovering)
        return recover_entry_header(pack);
    entry_offset = pack_position(pack);
    if (pack_read(pack, entry_header_raw, sizeof entry_header_raw) != sizeof entry_header_raw)
        return false;
    decode_entry_header(entry_header_raw, &entry_header);
    return true;
}

uint32_t reject_entry(PackStream* pack, const std::string& stored) {
    out_printf("\xFE Bad filename '%s'; skipping file...\n", stored.c_str());
    entries_rejected++;
    return pack_skip(pack, entry_header.data_size);
}

void report_end_of_pack(const std::string& shown, uint32_t got) {
    if (recover_cut) {
        report_cut(shown.c_str(), got, entry_header.data_size);
        return;
    }
    out_printf("\xFE Unexpected end of pack: %s has %lu of %lu bytes\n", shown.c_str(),
               static_cast<unsigned long>(got),
               static_cast<unsigned long>(entry_header.data_size));
    pack_ended_early = true;
}
