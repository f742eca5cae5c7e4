// Arguments, ending signals and the end of the process under Node.js.
#include "platform/node/node.h"
#include "platform/platform.h"

#include <cstdint>
#include <emscripten.h>

EM_JS(void, node_exit, (int status), { nodeExit(status); });
EM_JS(void, node_die, (int sig), { nodeDie(sig); });
EM_JS(void, node_catch_ending, (int handler), { nodeCatchEnding(handler); });

// The arguments' bytes (node.js, nodeRawArguments): their length, -1 when
// node's own decoding of them is all there is; then copied.
EM_JS(int, node_raw_arguments, (), { return nodeRawArgumentsLength(); });
EM_JS(void, node_raw_arguments_copy, (char* to), { nodeRawArgumentsCopy(to); });

// Node opens the null device on a standard descriptor left closed before
// anything else, and ignores SIGXFSZ, so a write past a file-size limit
// fails as on a full disk.
std::vector<std::string> plat_start(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    int n = node_raw_arguments();
    if (n < 0)
        return args;
    std::string bytes(static_cast<size_t>(n), '\0');
    node_raw_arguments_copy(&bytes[0]);
    args.resize(1);
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\0', at);
        args.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return args;
}

// "/?" asks for help as Windows' programs are asked, and is a path elsewhere.
bool plat_is_help_switch(const std::string& arg) { return arg == "/?" && node_on_windows(); }

// The program runs inside one call of node's, which takes a signal only
// while a wait for a key sleeps (node.js, nodeKey) or between the files and
// blocks of a pack being made (making.cpp): the handler runs then.
// At any other moment node's own handlers of SIGINT and SIGTERM put the
// terminal back and end the process of the signal, SIGHUP and SIGQUIT end
// it by their default action.
void plat_catch_ending_signals(void (*handler)(int)) {
    node_catch_ending(static_cast<int>(reinterpret_cast<intptr_t>(handler)));
}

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
