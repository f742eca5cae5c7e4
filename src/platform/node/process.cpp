// Arguments, ending signals and the end of the process under Node.js.
#include "platform/node/node.h"
#include "platform/platform.h"

#include <emscripten.h>

EM_JS(void, node_exit, (int status), { nodeExit(status); });
EM_JS(void, node_die, (int sig), { nodeDie(sig); });

// Node opens the null device on a standard descriptor left closed before
// anything else, and ignores SIGXFSZ, so a write past a file-size limit
// fails as on a full disk.
std::vector<std::string> plat_start(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// The program runs inside one call of node's, which takes no signal until
// it returns; node's own handlers of SIGINT and SIGTERM put the terminal
// back and end the process of the signal, SIGHUP and SIGQUIT end it by
// their default action.
void plat_catch_ending_signals(void (*)(int)) {}

void plat_exit(int status) {
    node_hold(status);
    node_exit(status);
    __builtin_unreachable();
}

void plat_die_of_signal(int sig) {
    node_die(sig);
    __builtin_unreachable();
}

// A module's memory is node's to lay out.
void plat_large_pages(void*, size_t) {}
