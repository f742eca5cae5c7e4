// The start of TOLVMAKE.COM, the DOS build's maker of packs: TOLVEX.COM's
// one 64 KiB segment has no room for -c beside what it reads packs with,
// so on DOS a program of its own makes them, with -c's command line.
#include "console/channels.h"
#include "finish.h"
#include "make_options.h"
#include "options.h"
#include "platform/platform.h"

static const char banner[] =
    " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers\n";

int main(int argc, char** argv) {
    std::vector<std::string> args = plat_start(argc, argv);
    finish_catch_signals();
    channels_open();
    read_options(args, banner);
    if (options.mode != mode_make)
        fail(status_usage, "\xFE TOLVMAKE.COM makes packs, with -c; TOLVEX.COM reads them\n");
    finish(run_make(args, options.pack_arg, options.answer == answer_replace_all));
}
