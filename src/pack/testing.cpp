#include "pack/testing.h"

#include <string>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/names.h"

int test_entry(PackStream* pack, uint64_t* bytes) {
    if (!read_entry_header(pack))
        return 0;
    uint32_t remaining = entry_header.data_size;
    std::string stored = stored_name_text(entry_header);
    if (!name_is_sound(entry_header)) {
        reject_entry(pack, stored);
        return 1;
    }

    // Named as a run into the current directory names it.
    std::string shown = base_name(stored);
    uint32_t total = 0;
    while (remaining > 0) {
        size_t got;
        pack_next(pack, remaining, &got);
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
    return 1;
}
