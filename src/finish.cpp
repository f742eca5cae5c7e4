#include "finish.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include "console/channels.h"
#include "console/keys.h"
#include "pack/extract.h"

void finish(int status) {
    channels_close();
    terminal_restore();
    if (output_file != nullptr) {
        (void)fclose(output_file);  // keeps what was written so far
        output_file = nullptr;
    }
    if (pack_stream != nullptr) {
        (void)fclose(pack_stream);
        pack_stream = nullptr;
    }
    exit(status);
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
