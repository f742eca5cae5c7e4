#define FUSE_USE_VERSION 31
#include "mount/folder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mount/comment.h"
#include "pack/format.h"
#include "pack/index.h"
#include "platform/posix/pack_at.h"

// The folder's inode is 1, each file's its place in the index plus 2.
constexpr ino_t root_ino = 1;

// The comment, in UTF-8, as the folder's attribute.
static const char comment_attr[] = "user.xdg.comment";
static std::string comment_value;

// Once the pack is seen changed, nothing more is read from it: every read
// fails from then on, even if it is put back.
static std::atomic<bool> pack_changed{false};

static struct timespec pack_time;

static long entry_of(const char* path) {
    if (path[0] != '/' || strchr(path + 1, '/') != nullptr)
        return -1;
    return index_find(pack_index, path + 1);
}

static void file_attr(size_t i, struct stat* st) {
    *st = {};
    st->st_ino = static_cast<ino_t>(i + 2);
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = pack_index.entries[i].size;
    st->st_blocks = (st->st_size + 511) / 512;
    st->st_uid = getuid();
    st->st_gid = getgid();
    st->st_atim = st->st_mtim = st->st_ctim = pack_time;
}

static void *folder_init(struct fuse_conn_info *, struct fuse_config *cfg) {
    // The folder never changes while it is mounted: the kernel may keep
    // names and sizes as long as it likes.
    cfg->use_ino = 1;
    cfg->entry_timeout = 86400;
    cfg->attr_timeout = 86400;
    cfg->negative_timeout = 86400;
    return nullptr;
}

static int folder_getattr(const char *path, struct stat *st, struct fuse_file_info *) {
    if (strcmp(path, "/") == 0) {
        *st = {};
        st->st_ino = root_ino;
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        st->st_uid = getuid();
        st->st_gid = getgid();
        st->st_atim = st->st_mtim = st->st_ctim = pack_time;
        return 0;
    }
    long i = entry_of(path);
    if (i < 0)
        return -ENOENT;
    file_attr(static_cast<size_t>(i), st);
    return 0;
}

static int folder_readdir(const char *path, void *buf, fuse_fill_dir_t fill, off_t,
                          struct fuse_file_info *, enum fuse_readdir_flags) {
    if (strcmp(path, "/") != 0)
        return -ENOTDIR;
    fill(buf, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(buf, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    // In the pack's order, as -l lists them, each with its attributes, so
    // that ls -l asks for none.
    std::string name;
    for (size_t i = 0; i < pack_index.entries.size(); i++) {
        struct stat st;
        file_attr(i, &st);
        name = index_name(pack_index, pack_index.entries[i]);
        if (fill(buf, name.c_str(), &st, 0, FUSE_FILL_DIR_PLUS) != 0)
            return -ENOMEM;
    }
    return 0;
}

static int folder_open(const char *path, struct fuse_file_info *fi) {
    long i = entry_of(path);
    if (i < 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    fi->fh = static_cast<uint64_t>(i);
    return 0;
}

// The entry's header is read again and must be the one indexed, and the
// pack the same size and time as when it was opened, before and after its
// bytes are read: what a read gives is that entry's, or nothing.
static bool entry_still_there(const IndexEntry &e) {
    uint8_t raw[entry_header_size];
    return !pack_changed && posix_pack_unchanged() &&
           posix_pack_read_at(raw, sizeof raw, e.data_at - entry_header_size) ==
               static_cast<long>(sizeof raw) &&
           entry_header_hash(raw) == e.header_hash;
}

static int folder_read(const char *, char *buf, size_t size, off_t off,
                       struct fuse_file_info *fi) {
    const IndexEntry &e = pack_index.entries[fi->fh];
    if (off < 0)
        return -EINVAL;
    if (static_cast<uint64_t>(off) >= e.size)
        return 0;
    size_t n = e.size - static_cast<uint64_t>(off);
    if (n > size)
        n = size;
    uint8_t *to = reinterpret_cast<uint8_t *>(buf);
    if (!entry_still_there(e) ||
        posix_pack_read_at(to, n, e.data_at + static_cast<uint64_t>(off)) !=
            static_cast<long>(n) ||
        !posix_pack_unchanged()) {
        pack_changed = true;
        return -EIO;
    }
    swap_nibbles_block(to, n);
    return static_cast<int>(n);
}

static int folder_getxattr(const char *path, const char *name, char *value, size_t size) {
    if (strcmp(path, "/") != 0) {
        if (entry_of(path) < 0)
            return -ENOENT;
        return -ENODATA;
    }
    if (comment_value.empty() || strcmp(name, comment_attr) != 0)
        return -ENODATA;
    if (size == 0)
        return static_cast<int>(comment_value.size());
    if (size < comment_value.size())
        return -ERANGE;
    memcpy(value, comment_value.data(), comment_value.size());
    return static_cast<int>(comment_value.size());
}

static int folder_listxattr(const char *path, char *list, size_t size) {
    if (strcmp(path, "/") != 0 || comment_value.empty())
        return entry_of(path) < 0 && strcmp(path, "/") != 0 ? -ENOENT : 0;
    if (size == 0)
        return sizeof comment_attr;
    if (size < sizeof comment_attr)
        return -ERANGE;
    memcpy(list, comment_attr, sizeof comment_attr);
    return sizeof comment_attr;
}

// The library's table of operations; everything left out is refused, and
// the mount is read-only besides.
static struct fuse_operations folder_operations() {
    struct fuse_operations ops = {};
    ops.init = folder_init;
    ops.getattr = folder_getattr;
    ops.readdir = folder_readdir;
    ops.open = folder_open;
    ops.read = folder_read;
    ops.getxattr = folder_getxattr;
    ops.listxattr = folder_listxattr;
    return ops;
}

// The source that mount(8) shows: the pack's path, its commas and
// backslashes escaped for FUSE's option list.
static std::string fsname_option(const std::string &pack_path) {
    std::string o = "ro,default_permissions,subtype=tolvex,fsname=";
    for (char c : pack_path) {
        if (c == ',' || c == '\\')
            o += '\\';
        o += c;
    }
    return o;
}

int serve_folder(const std::string &dir, const std::string &pack_path, bool foreground) {
    pack_time = posix_pack_time();
    comment_value = comment_utf8(pack_index.comment);

    std::string options = fsname_option(pack_path);
    char name[] = "tolvex-mount";
    char dash_o[] = "-o";
    char *argv[] = {name, dash_o, &options[0], nullptr};
    struct fuse_args args = FUSE_ARGS_INIT(3, argv);
    struct fuse_operations ops = folder_operations();
    struct fuse *fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    if (fs == nullptr)
        return 1;
    int status = 1;
    if (fuse_mount(fs, dir.c_str()) == 0) {
        struct fuse_session *se = fuse_get_session(fs);
        if (fuse_daemonize(foreground ? 1 : 0) == 0 && fuse_set_signal_handlers(se) == 0) {
            status = fuse_loop_mt(fs, 0) == 0 ? 0 : 1;
            fuse_remove_signal_handlers(se);
        }
        fuse_unmount(fs);
    }
    fuse_destroy(fs);
    return status;
}
