// Arguments, ending signals and the end of the process on a POSIX system.
#include "platform/platform.h"

#include <csignal>
#include <cstdlib>
#include <unistd.h>

std::vector<std::string> plat_start(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

static const int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void plat_catch_ending_signals(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    for (int sig : ending_signals)
        (void)sigaction(sig, &sa, nullptr);
}

void plat_exit(int status) { exit(status); }

void plat_die_of_signal(int sig) {
    (void)signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)raise(sig);
    _exit(128 + sig);
}
