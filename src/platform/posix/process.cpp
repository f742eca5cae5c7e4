// Arguments, ending signals and the end of the process on a POSIX system.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

std::vector<std::string> plat_start(int argc, char** argv) {
    // A standard descriptor left closed would be taken by the next open: the
    // pack on 0 would be read as the keyboard, the terminal on 1 or 2 would
    // get that channel's bytes unrendered. Each gets /dev/null instead,
    // before anything else is opened.
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        int null = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            (void)dup2(null, fd);
            (void)close(null);
        }
    }
    // Past a file-size limit a write then fails, as on a full disk, instead
    // of killing the program with its output unwritten.
    (void)signal(SIGXFSZ, SIG_IGN);
    return std::vector<std::string>(argv, argv + argc);
}

// "/?" is a path here.
bool plat_is_help_switch(const std::string&) { return false; }

static const int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

void plat_catch_ending_signals(void (*handler)(int)) {
    struct sigaction sa = {};
    sa.sa_handler = handler;
    // Nothing may run inside the handler, a handler that puts the raw
    // mode back least of all.
    sigfillset(&sa.sa_mask);
    for (int sig : ending_signals)
        (void)sigaction(sig, &sa, nullptr);
}

void plat_exit(int status) {
    posix_hold(status);
    exit(status);
}

void plat_die_of_signal(int sig) {
    // Closing the window at the last line ends the program as the key
    // would.
    posix_end_held();
    (void)signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)raise(sig);
    // raise() returns when the signal can't be delivered (cppcheck takes
    // it for noreturn).
    // cppcheck-suppress unreachableCode
    _exit(128 + sig);
}

// Transparent huge pages on Linux, where a region has to ask for them.
void plat_large_pages(void* p, size_t n) {
#ifdef MADV_HUGEPAGE
    (void)madvise(p, n, MADV_HUGEPAGE);
#else
    (void)p;
    (void)n;
#endif
}

// The shell has expanded any wildcard already.
std::vector<std::string> plat_pack_operands(const std::string& operand) { return {operand}; }
