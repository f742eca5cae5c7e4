// The pack and the output files under Node.js, through node's own
// synchronous calls on the real file system, paths as their bytes.
#include "platform/node/node.h"
#include "platform/platform.h"

#include <emscripten.h>

// Negative results of the calls besides -1, a failure: -2 something in the
// way, -3 a symbolic link at the path (node.js, nodeFailure).
constexpr int in_the_way = -2;
constexpr int a_link = -3;

// node.js's calls, one each (node.js says what each returns).
EM_JS(int, node_pack_open, (const char* p, size_t n), { return nodePackOpen(p, n); });
EM_JS(double, node_pack_size, (), { return nodePackSize(); });
EM_JS(double, node_read, (int fd, uint8_t* to, size_t n, double at), {
    return nodeRead(fd, to, n, at);
});
EM_JS(double, node_write, (int fd, const uint8_t* p, size_t n), {
    return nodeIo(true, fd, p, n, null);
});
EM_JS(int, node_pack_fd, (), { return nodePackFd; });
EM_JS(void, node_close, (int fd), { nodeClose(fd); });
EM_JS(int, node_close_checked, (int fd), { return nodeClose(fd); });
EM_JS(int, node_is_pack, (int fd), { return nodeIsPack(fd); });
EM_JS(int, node_dest_folder, (const char* p, size_t n), { return nodeDestFolder(p, n); });
EM_JS(void, node_leave_folder, (), { nodeLeaveFolder(); });
EM_JS(int, node_lexists, (const char* p, size_t n), { return nodeLexists(p, n); });
EM_JS(int, node_create_new, (const char* p, size_t n), { return nodeCreateNew(p, n); });
EM_JS(int, node_open_existing, (const char* p, size_t n, int exclusive), {
    return nodeOpenExisting(p, n, exclusive);
});
EM_JS(int, node_unlink, (const char* p, size_t n), { return nodeUnlink(p, n); });
EM_JS(int, node_empty_if_file, (int fd), { return nodeEmptyIfFile(fd); });

static int pack_fd = -1;
static bool pack_seekable;
static double pack_at;  // the next offset read, for a regular file
static int output_fd = -1;
static bool dest_held;  // the folder of -d, the current directory now

bool node_is_the_pack(int fd) { return pack_fd >= 0 && node_is_pack(fd) != 0; }

bool plat_pack_open(const std::string& path) {
    int r = node_pack_open(path.data(), path.size());
    if (r < 0)
        return false;
    pack_fd = node_pack_fd();
    pack_seekable = r == 1;
    pack_at = 0;
    return true;
}

long plat_pack_read(uint8_t* to, size_t n) {
    double r = node_read(pack_fd, to, n, pack_seekable ? pack_at : -1);
    if (r < 0)
        return -1;
    pack_at += r;
    return static_cast<long>(r);
}

bool plat_pack_seek(uint64_t n) {
    if (!pack_seekable)
        return false;
    pack_at += static_cast<double>(n);
    return true;
}

bool plat_pack_seek_to(uint64_t at) {
    if (!pack_seekable)
        return false;
    pack_at = static_cast<double>(at);
    return true;
}

uint64_t plat_pack_size() {
    return pack_fd >= 0 && pack_seekable ? static_cast<uint64_t>(node_pack_size()) : 0;
}

bool plat_pack_is_file() { return pack_fd >= 0 && pack_seekable; }

void plat_pack_close() {
    if (pack_fd >= 0)
        node_close(pack_fd);
    pack_fd = -1;
}

// Node has no calls relative to a directory's descriptor: the folder is
// held as the current directory instead (node.js, nodeDestFolder).
bool plat_dest_folder(const std::string& path) {
    dest_held = node_dest_folder(path.data(), path.size()) != 0;
    return dest_held;
}

void plat_dest_folder_leave() {
    if (dest_held)
        node_leave_folder();
    dest_held = false;
}

// Where a path is reached from: in the held folder by its last part, else
// as it is.
static std::string reached(const std::string& path) {
    if (!dest_held)
        return path;
    size_t at = path.size();
    while (at > 0 && !plat_is_dir_separator(path[at - 1]))
        at--;
    return path.substr(at);
}

bool plat_exists(const std::string& given) {
    std::string path = reached(given);
    return node_lexists(path.data(), path.size()) != 0;
}

PlatCreate plat_output_create(const std::string& given, bool replace) {
    std::string path = reached(given);
    int fd = node_create_new(path.data(), path.size());
    if (fd >= 0) {
        output_fd = fd;
        node_output_made();
        return plat_created;
    }
    if (!replace)
        return fd == in_the_way ? plat_in_the_way : plat_not_created;

    fd = node_open_existing(path.data(), path.size(), 0);
    if (fd == a_link) {
        // A symbolic link: the question named the link, so the link goes.
        if (node_unlink(path.data(), path.size()) == 0)
            return plat_not_created;
        fd = node_open_existing(path.data(), path.size(), 1);
    }
    if (fd < 0)
        return plat_not_created;
    if (node_is_the_pack(fd)) {
        node_close(fd);
        return plat_is_the_pack;
    }
    if (node_empty_if_file(fd) == 0) {
        node_close(fd);
        return plat_not_created;
    }
    output_fd = fd;
    node_output_made();
    return plat_created;
}

size_t plat_output_write(const uint8_t* p, size_t n) {
    if (output_fd < 0)
        return 0;
    size_t done = 0;
    while (done < n) {
        double w = node_write(output_fd, p + done, n - done);
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done;
}

bool plat_output_open() { return output_fd >= 0; }

bool plat_output_close() {
    if (output_fd < 0)
        return true;
    int fd = output_fd;
    output_fd = -1;
    return node_close_checked(fd) != 0;
}

void plat_close_files() {
    if (output_fd >= 0)
        node_close(output_fd);  // keeps what was written so far
    output_fd = -1;
    plat_pack_close();
}
