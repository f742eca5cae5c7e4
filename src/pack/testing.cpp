#include "pack/testing.h"

#include <string>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/listing.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "pack/sha256.h"
#include "platform/platform.h"

bool test_entry(PackStream* pack, const std::string& stored, uint64_t* bytes, TestOutput out) {
    uint32_t remaining = entry_header.data_size;

    // Named as a run into the current directory names it.
    std::string shown;
    file_name_here(stored, &shown);
    quote_listed(&shown);
    Sha256 sum;
    sha256_begin(&sum);
    uint32_t total = 0;
    bool taken = true;
    while (remaining > 0) {
        size_t got;
        uint8_t* data = recover_data(pack, remaining, &got);
        if (got == 0)
            break;
        // The bytes a file would get, for the digest and the data written.
        if (out != test_lines)
            plat_swap_nibbles(data, got);
        if (out == test_json)
            sha256_add(&sum, data, got);
        else if (out == test_print && taken)
            taken = plat_stdout_data(data, got);
        remaining -= static_cast<uint32_t>(got);
        total += static_cast<uint32_t>(got);
    }
    *bytes += total;
    if (out == test_lines)
        out_printf("\xFE Tested %30s    (%lu bytes)\n", shown.c_str(),
                   static_cast<unsigned long>(total));
    if (remaining > 0)
        report_end_of_pack(shown, total);
    if (out == test_json) {
        char hex[65];
        sha256_end(&sum, hex);
        json_entry(stored, total, hex, nullptr);
    }
    return taken;
}

Status test_status(uint32_t processed, const char** problem) {
    *problem = nullptr;
    if (pack_ended_early) {
        *problem = "cut short";
        return status_cut_short;
    }
    if (entries_rejected == 0 && processed == pack_header.entry_count)
        return status_done;
    out_printf("\xFE Damaged pack: %lu bad filename(s); %lu file(s) read, %u in its header.\n",
               static_cast<unsigned long>(entries_rejected), static_cast<unsigned long>(processed),
               static_cast<unsigned>(pack_header.entry_count));
    *problem = entries_rejected > 0 ? "damaged: a bad filename"
                                    : "damaged: not the number of entries its header says";
    return status_damaged;
}
