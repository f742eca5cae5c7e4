#include "run.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "console/channels.h"
#include "finish.h"
#include "pack/extract.h"
#include "pack/format.h"
#include "pack/header.h"
#include "pack/names.h"
#include "pack/stream.h"

static const char banner[] =
    " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers\n";

// Opens the pack for reading; a directory is no pack to open.
static bool open_pack(const char* path) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (fstat(fd, &pack_identity) != 0 || S_ISDIR(pack_identity.st_mode)) {
        close(fd);
        return false;
    }
    pack_attach(&pack_stream, fd);
    return true;
}

void run_main(int argc, char** argv) {
    channels_open();
    out_line(banner);
    if (argc < 2) {
        out_line("Usage: Tolvex <MOXNAME>\n");
        finish(1);
    }

    const char* pack_path = argv[1];
    if (!open_pack(pack_path)) {
        out_printf("\xFE Unable to open '%s'\n\n", display_path(pack_path).c_str());
        finish(2);
    }

    read_pack_header(&pack_stream);

    if (argc > 2 && argv[2][0] != '\0') {
        dest_dir = argv[2];
        if (dest_dir.back() != '/')
            dest_dir += '/';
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
