// A terminal window opened for the program alone, by a desktop entry or a
// launcher, closes with it and takes every line of the run with it. Held,
// the end of the program shows one line, where the files went, on the
// controlling terminal and waits there for a key (node.js, nodeHold).
#include "platform/node/node.h"
#include "platform/platform.h"

#include <emscripten.h>

static bool hold_wanted;
static bool made_any;
static std::string folder_drawn;

// The absolute path of a directory (node.js): its length, then its bytes.
EM_JS(int, node_absolute_path_length, (const char* p, size_t n), {
    return nodeAbsolutePathLength(p, n);
});
EM_JS(void, node_absolute_path_copy, (char* to), { nodeAbsolutePathCopy(to); });
// Leaves the program's call with the process still running; node ends it.
EM_JS(void, node_hold_wait, (int status, const char* line), {
    nodeHold(status, UTF8ToString(line));
});

void plat_hold_at_exit() { hold_wanted = true; }

void plat_hold_folder(const std::string& drawn) { folder_drawn = drawn; }

void node_output_made() { made_any = true; }

std::string plat_absolute_path(const std::string& dir) {
    int n = node_absolute_path_length(dir.data(), dir.size());
    std::string found(static_cast<size_t>(n), '\0');
    if (n > 0)
        node_absolute_path_copy(&found[0]);
    return found;
}

void node_hold(int status) {
    if (!hold_wanted)
        return;
    std::string line = !made_any ? std::string("No file was extracted.")
                                 : "Files extracted to " + folder_drawn + ".";
    line += " Press any key to close this window.";
    node_hold_wait(status, line.c_str());
    emscripten_exit_with_live_runtime();
}
