#include "pack/testing.h"

#include <string>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/names.h"
#include "pack/recover.h"

void test_entry(PackStream* pack, const std::string& stored, uint64_t* bytes) {
    uint32_t remaining = entry_header.data_size;

    // Named as a run into the current directory names it.
    std::string shown;
    file_name_here(stored, &shown);
    quote_listed(&shown);
    uint32_t total = 0;
    while (remaining > 0) {
        size_t got;
        recover_data(pack, remaining, &got);
        if (got == 0)
            break;
        remaining -= static_cast<uint32_t>(got);
        total += static_cast<uint32_t>(got);
    }
    *bytes += total;
    out_printf("\xFE Tested %30s    (%lu bytes)\n", shown.c_str(),
               static_cast<unsigned long>(total));
    if (remaining > 0)
        report_end_of_pack(shown, total);
}

Status test_status(uint32_t processed) {
    if (pack_ended_early)
        return status_cut_short;
    if (entries_rejected == 0 && processed == pack_header.entry_count)
        return status_done;
    out_printf("\xFE Damaged pack: %lu bad filename(s); %lu file(s) read, %u in its header.\n",
               static_cast<unsigned long>(entries_rejected), static_cast<unsigned long>(processed),
               static_cast<unsigned>(pack_header.entry_count));
    return status_damaged;
}
