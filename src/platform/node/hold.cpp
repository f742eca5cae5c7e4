// A terminal window opened for the program alone, by a desktop entry or a
// launcher, closes with it and takes every line of the run with it. Held,
// the end of the program shows one line, where the files went, on the
// controlling terminal and waits there for a key (node.js, nodeHold).
#include "platform/node/node.h"
#include "platform/platform.h"
#include "platform/safe_text.h"

#include <emscripten.h>

static bool hold_wanted;
static std::string made_last;  // the path of the last output file made

// The absolute path of a directory, where the system can say (node.js).
EM_JS(int, node_realpath, (const char* p, size_t n, char* to, size_t room), {
    return nodeRealpath(p, n, to, room);
});
// Leaves the program's call with the process still running; node ends it.
EM_JS(void, node_hold_wait, (int status, const char* line), {
    nodeHold(status, UTF8ToString(line));
});

void plat_hold_at_exit() { hold_wanted = true; }

void node_output_made(const std::string& path) {
    if (hold_wanted)
        made_last = path;
}

static std::string where_files_went() {
    size_t cut = made_last.find_last_of(plat_dir_separator() == '/' ? "/" : "\\/");
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : made_last.substr(0, cut);
    static char full[4096];
    int n = node_realpath(dir.data(), dir.size(), full, sizeof full);
    return n > 0 ? std::string(full, static_cast<size_t>(n)) : dir;
}

void node_hold(int status) {
    if (!hold_wanted)
        return;
    std::string line = made_last.empty()
                           ? std::string("No file was extracted.")
                           : "Files extracted to " + safe_text(where_files_went()) + ".";
    line += " Press any key to close this window.";
    node_hold_wait(status, line.c_str());
    emscripten_exit_with_live_runtime();
}
