#include "run.h"

#include <cstdint>
#include <string>
#include <vector>

#include "console/channels.h"
#include "finish.h"
#include "pack/extract.h"
#include "pack/format.h"
#include "pack/header.h"
#include "pack/names.h"
#include "pack/stream.h"
#include "platform/platform.h"

static const char banner[] =
    " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers\n";

void run_main(int argc, char** argv) {
    std::vector<std::string> args = plat_start(argc, argv);
    finish_catch_signals();
    channels_open();
    out_line(banner);
    if (args.size() < 2) {
        out_line("Usage: Tolvex <MOXNAME>\n");
        finish(1);
    }

    const std::string& pack_path = args[1];
    if (!pack_open(&pack_stream, pack_path)) {
        out_printf("\xFE Unable to open '%s'\n\n", display_path(pack_path).c_str());
        finish(2);
    }

    read_pack_header(&pack_stream);

    if (args.size() > 2 && !args[2].empty()) {
        dest_dir = args[2];
        if (!plat_is_dir_separator(dest_dir.back()))
            dest_dir += plat_dir_separator();
        dest_shown = display_path(dest_dir);
        out_printf("\xFE Extracting to %s\n", dest_shown.c_str());
    }

    // Counted past 16 bits: a pack of more entries than its header can say
    // must not come out even.
    uint32_t processed = 0;
    while (extract_entry(&pack_stream) == 1)
        processed++;

    pack_close(&pack_stream);

    if (processed == pack_header.entry_count)
        out_printf("\xFE Tolvex: %lu file(s) processed.\n",
                   static_cast<unsigned long>(processed));
    else
        out_printf("\xFE Tolvex: %lu of %u file(s) processed.\n",
                   static_cast<unsigned long>(processed),
                   static_cast<unsigned>(pack_header.entry_count));

    finish(pack_ended_early ? 3 : 0);
}
