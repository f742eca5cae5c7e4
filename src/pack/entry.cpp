#include "pack/entry.h"

#include "console/channels.h"
#include "pack/format.h"
#include "pack/names.h"
#include "pack/recover.h"

bool pack_ended_early;
uint32_t entries_rejected;

bool read_entry_header(PackStream* pack) {
    if (recovering)
        return recover_entry_header(pack);
    uint8_t raw[entry_header_size];
    if (pack_read(pack, raw, sizeof raw) != sizeof raw)
        return false;
    decode_entry_header(raw, &entry_header);
    return true;
}

EntryNext next_entry(PackStream* pack, std::string* stored) {
    if (!read_entry_header(pack))
        return entry_end;
    *stored = stored_name_text(entry_header);
    if (name_is_sound(entry_header))
        return entry_sound;
    out_printf("\xFE Bad filename '%s'; skipping file...\n", stored->c_str());
    entries_rejected++;
    pack_skip(pack, entry_header.data_size);
    return entry_rejected;
}

void report_end_of_pack(const std::string& shown, uint32_t got) {
    if (recover_cut) {
        report_entry_cut(shown.c_str(), got, entry_header.data_size);
        return;
    }
    out_printf("\xFE Unexpected end of pack: %s has %lu of %lu bytes\n", shown.c_str(),
               static_cast<unsigned long>(got),
               static_cast<unsigned long>(entry_header.data_size));
    pack_ended_early = true;
}
