#include "finish.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console/channels.h"
#include "console/keys.h"
#include "pack/extract.h"
#include "pack/stream.h"

void finish_close() {
    channels_close();
    terminal_restore();
    if (output_fd >= 0) {
        (void)close(output_fd);  // keeps what was written so far
        output_fd = -1;
    }
    pack_close(&pack_stream);
}


void finish_on_signal(int sig) {
    // Only async-signal-safe steps; the kernel closes the files.
    terminal_restore();
    channels_flush();
    (void)signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)raise(sig);
    _exit(128 + sig);
}
