#include "pack/testing.h"

#include <string>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/names.h"

int test_entry(PackStream* pack, uint64_t* bytes) {
    std::string stored;
    EntryNext next = next_entry(pack, &stored);
    if (next != entry_sound)
        return next == entry_rejected ? 1 : 0;
    uint32_t remaining = entry_header.data_size;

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
