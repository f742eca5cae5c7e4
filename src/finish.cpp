#include "finish.h"

#include <cstdarg>

#include "console/channels.h"
#include "platform/platform.h"

void fail(Status status, const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    out_vprintf(fmt, ap);
    va_end(ap);
    finish(status);
}

void finish_cleanup() {
    channels_close();
    plat_terminal_restore();
    plat_new_pack_discard();
    plat_close_files();
}

// Only async-signal-safe steps: a pack being made removed, the terminal put
// back and what the console and standard output hold written out (text
// formatted already), then the program dies of the signal; the system
// closes the files, which keep what was written.
static void on_ending_signal(int sig) {
    plat_new_pack_discard();  // no half pack left behind
    plat_terminal_restore();
    channels_flush();
    plat_die_of_signal(sig);
}

void finish_catch_signals() { plat_catch_ending_signals(on_ending_signal); }
