// What making a pack needs under Node.js: the files and folders it is made
// of, and the temporary file that becomes the pack when whole (node.js,
// "Making a pack"). While it is written, ending signals are caught, and
// taken at each input file closed and each block written, when node's
// event loop turns: the temporary file is removed before the process ends.
#include "platform/node/node.h"
#include "platform/platform.h"

#include <emscripten.h>

// node.js's calls, one each (node.js says what each returns).
EM_JS(int, node_kind_of, (const char* p, size_t n), { return nodeKindOf(p, n); });
EM_JS(double, node_kind_size, (), { return nodeKindSize(); });
EM_JS(int, node_is_link, (const char* p, size_t n), { return nodeIsLink(p, n); });
EM_JS(int, node_same_file, (const char* a, size_t an, const char* b, size_t bn), {
    return nodeSameFile(a, an, b, bn);
});
EM_JS(int, node_dir_names_length, (const char* p, size_t n), { return nodeDirNamesLength(p, n); });
EM_JS(void, node_dir_names_copy, (char* to), { nodeDirNamesCopy(to); });
EM_JS(int, node_input_open, (const char* p, size_t n), { return nodeInputOpen(p, n); });
EM_JS(double, node_input_read, (uint8_t* to, size_t n), { return nodeInputRead(to, n); });
EM_JS(void, node_input_close, (), { nodeInputClose(); });
EM_JS(int, node_new_pack_begin, (const char* p, size_t n), { return nodeNewPackBegin(p, n); });
EM_JS(double, node_new_pack_write, (const uint8_t* p, size_t n), {
    return nodeNewPackWrite(p, n);
});
EM_JS(int, node_new_pack_commit, (const char* p, size_t n, int replace), {
    return nodeNewPackCommit(p, n, replace);
});
EM_JS(void, node_new_pack_discard, (), { nodeNewPackDiscard(); });
// A turn of node's loop, in which a signal that came is taken.
EM_ASYNC_JS(void, node_take_signals, (), { await nodeTakeSignals(); });

PlatKind plat_kind_of(const std::string& path, uint64_t* size) {
    int kind = node_kind_of(path.data(), path.size());
    if (kind == plat_kind_file)
        *size = static_cast<uint64_t>(node_kind_size());
    return static_cast<PlatKind>(kind);
}

bool plat_is_link(const std::string& path) { return node_is_link(path.data(), path.size()) != 0; }

bool plat_same_file(const std::string& a, const std::string& b) {
    return node_same_file(a.data(), a.size(), b.data(), b.size()) != 0;
}

// On Windows a drive's letter or a slash of either kind starts from a root.
bool plat_path_is_absolute(const std::string& path) {
    if (!path.empty() && plat_is_dir_separator(path[0]))
        return true;
    return node_on_windows() && path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

// The names come as their bytes, each ended by a NUL.
bool plat_dir_names(const std::string& path, std::vector<std::string>* names) {
    int n = node_dir_names_length(path.data(), path.size());
    if (n < 0)
        return false;
    std::string bytes(static_cast<size_t>(n), '\0');
    if (n > 0)
        node_dir_names_copy(&bytes[0]);
    for (size_t at = 0; at < bytes.size();) {
        size_t end = bytes.find('\0', at);
        names->push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    return true;
}

bool plat_input_open(const std::string& path) {
    return node_input_open(path.data(), path.size()) != 0;
}

long plat_input_read(uint8_t* to, size_t n) { return static_cast<long>(node_input_read(to, n)); }

void plat_input_close() {
    node_input_close();
    node_take_signals();
}

bool plat_new_pack_begin(const std::string& path) {
    return node_new_pack_begin(path.data(), path.size()) != 0;
}

size_t plat_new_pack_write(const uint8_t* p, size_t n) {
    node_take_signals();
    size_t done = 0;
    while (done < n) {
        double w = node_new_pack_write(p + done, n - done);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done;
}

bool plat_new_pack_commit(const std::string& path, bool replace) {
    return node_new_pack_commit(path.data(), path.size(), replace ? 1 : 0) != 0;
}

void plat_new_pack_discard() { node_new_pack_discard(); }
