#define FUSE_USE_VERSION 31
#include "mount/folder.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fuse.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "mount/comment.h"
#include "pack/format.h"
#include "pack/index.h"
#include "platform/platform.h"
#include "platform/posix/pack_at.h"

// The folder's inode is 1, each file's its place in the index plus 2.
constexpr ino_t root_ino = 1;

// The comment, in UTF-8, as the file .comment, unless an entry has that
// name: extraction would make that file, so the entry takes it. Its place
// in the index, for the open file, is one past the entries.
static const char comment_name[] = ".comment";
static std::string comment_text;
static bool comment_shown;
static size_t comment_place;

// Once the pack is seen changed, nothing more is read from it: every read
// fails from then on, even if it is put back.
static std::atomic<bool> pack_changed{false};

// What every file shows: the pack's time, the mounting user as owner.
static struct timespec pack_time;
static uid_t owner_uid;
static gid_t owner_gid;

// The entry at the path, comment_place for the comment, or -1.
static long entry_of(const char* path) {
    if (path[0] != '/' || strchr(path + 1, '/') != nullptr)
        return -1;
    if (comment_shown && strcmp(path + 1, comment_name) == 0)
        return static_cast<long>(comment_place);
    return index_find(pack_index, path + 1);
}

static void file_attr(size_t i, struct stat* st) {
    *st = {};
    st->st_ino = static_cast<ino_t>(i + 2);
    st->st_mode = S_IFREG | 0444;
    st->st_nlink = 1;
    st->st_size = i == comment_place ? static_cast<off_t>(comment_text.size())
                                     : static_cast<off_t>(pack_index.entries[i].size);
    st->st_blocks = (st->st_size + 511) / 512;
    st->st_uid = owner_uid;
    st->st_gid = owner_gid;
    st->st_atim = st->st_mtim = st->st_ctim = pack_time;
}

static void* folder_init(struct fuse_conn_info* conn, struct fuse_config* cfg) {
    // Every part of a listing comes with the files' attributes, not only its
    // first: ls -l reads the whole folder before it looks at one file, so
    // the kernel's own choice would leave it a lookup for nearly each.
    conn->want &= ~FUSE_CAP_READDIRPLUS_AUTO;
    // The folder never changes while it is mounted: the kernel may keep
    // names and sizes as long as it likes.
    cfg->use_ino = 1;
    cfg->entry_timeout = 86400;
    cfg->attr_timeout = 86400;
    cfg->negative_timeout = 86400;
    return nullptr;
}

static int folder_getattr(const char* path, struct stat* st, struct fuse_file_info*) {
    if (strcmp(path, "/") == 0) {
        *st = {};
        st->st_ino = root_ino;
        st->st_mode = S_IFDIR | 0555;
        st->st_nlink = 2;
        st->st_uid = owner_uid;
        st->st_gid = owner_gid;
        st->st_atim = st->st_mtim = st->st_ctim = pack_time;
        return 0;
    }
    long i = entry_of(path);
    if (i < 0)
        return -ENOENT;
    file_attr(static_cast<size_t>(i), st);
    return 0;
}

// Each name is given with the place of the next, so the library passes the
// listing in parts as the kernel asks, each file with its attributes and
// its node: ls -l then asks for no file on its own. Places: 0 and 1 the
// dot names, 2 the comment, 3 on the entries in the pack's order, as -l
// lists them.
static int folder_readdir(const char* path, void* buf, fuse_fill_dir_t fill, off_t off,
                          struct fuse_file_info*, enum fuse_readdir_flags) {
    if (strcmp(path, "/") != 0)
        return -ENOTDIR;
    const fuse_fill_dir_flags plus = FUSE_FILL_DIR_PLUS;
    struct stat st;
    std::string name;
    for (size_t at = off < 0 ? 0 : static_cast<size_t>(off); at < pack_index.entries.size() + 3;
         at++) {
        off_t next = static_cast<off_t>(at + 1);
        int full;
        if (at < 2) {
            full = fill(buf, at == 0 ? "." : "..", nullptr, next, static_cast<fuse_fill_dir_flags>(0));
        } else if (at == 2) {
            if (!comment_shown)
                continue;
            file_attr(comment_place, &st);
            full = fill(buf, comment_name, &st, next, plus);
        } else {
            file_attr(at - 3, &st);
            name = index_name(pack_index, pack_index.entries[at - 3]);
            full = fill(buf, name.c_str(), &st, next, plus);
        }
        if (full != 0)
            break;
    }
    return 0;
}

// What is read is the entry's, or nothing. At each open the entry's header
// is read again and must be the one indexed; after each read the pack must
// still have the size and times it had when it was opened. Its time of
// change moves with anything done to the file, before or during the read,
// and no one can set it back, so the bytes just read are the pack's as
// mounted if it has not moved.
static bool entry_still_there(const IndexEntry& e) {
    uint8_t raw[entry_header_size];
    return !pack_changed && posix_pack_unchanged() &&
           posix_pack_read_at(raw, sizeof raw, e.data_at - entry_header_size) ==
               static_cast<long>(sizeof raw) &&
           entry_header_hash(raw) == e.header_hash;
}

static int folder_open(const char* path, struct fuse_file_info* fi) {
    long i = entry_of(path);
    if (i < 0)
        return -ENOENT;
    if ((fi->flags & O_ACCMODE) != O_RDONLY)
        return -EROFS;
    if (static_cast<size_t>(i) != comment_place &&
        !entry_still_there(pack_index.entries[static_cast<size_t>(i)])) {
        pack_changed = true;
        return -EIO;
    }
    fi->fh = static_cast<uint64_t>(i);
    return 0;
}

// The comment was read with the index; it too is gone once the pack changes.
static int comment_read(char* buf, size_t size, off_t off) {
    if (pack_changed || !posix_pack_unchanged()) {
        pack_changed = true;
        return -EIO;
    }
    if (static_cast<uint64_t>(off) >= comment_text.size())
        return 0;
    size_t n = comment_text.size() - static_cast<size_t>(off);
    if (n > size)
        n = size;
    comment_text.copy(buf, n, static_cast<size_t>(off));
    return static_cast<int>(n);
}

static int folder_read(const char*, char* buf, size_t size, off_t off,
                       struct fuse_file_info* fi) {
    if (off < 0)
        return -EINVAL;
    if (fi->fh == comment_place)
        return comment_read(buf, size, off);
    const IndexEntry& e = pack_index.entries[fi->fh];
    if (static_cast<uint64_t>(off) >= e.size)
        return 0;
    size_t n = e.size - static_cast<uint64_t>(off);
    if (n > size)
        n = size;
    uint8_t* to = reinterpret_cast<uint8_t *>(buf);
    if (pack_changed ||
        posix_pack_read_at(to, n, e.data_at + static_cast<uint64_t>(off)) !=
            static_cast<long>(n) ||
        !posix_pack_unchanged()) {
        pack_changed = true;
        return -EIO;
    }
    plat_swap_nibbles(to, n);
    return static_cast<int>(n);
}

// The library's table of operations; everything left out is refused, and
// the mount is read-only besides. There are no extended attributes: asked
// for one, FUSE's "not implemented" has the kernel stop asking, where any
// other answer costs ls -l two more calls to us for each file.
static struct fuse_operations folder_operations() {
    struct fuse_operations ops = {};
    ops.init = folder_init;
    ops.getattr = folder_getattr;
    ops.readdir = folder_readdir;
    ops.open = folder_open;
    ops.read = folder_read;
    return ops;
}

// The source that mount(8) shows: the pack's path, its commas and
// backslashes escaped for FUSE's option list.
static std::string fsname_option(const std::string& pack_path) {
    std::string o = "ro,default_permissions,subtype=tolvex,fsname=";
    for (char c : pack_path) {
        if (c == ',' || c == '\\')
            o += '\\';
        o += c;
    }
    return o;
}

int serve_folder(const std::string& dir, const std::string& pack_path, bool foreground) {
    pack_time = posix_pack_time();
    owner_uid = getuid();
    owner_gid = getgid();
    comment_text = comment_utf8(pack_index.comment);
    comment_place = pack_index.entries.size();
    comment_shown = !comment_text.empty() && index_find(pack_index, comment_name) < 0;

    std::string options = fsname_option(pack_path);
    char name[] = "tolvex-mount";
    char dash_o[] = "-o";
    char* argv[] = {name, dash_o, &options[0], nullptr};
    struct fuse_args args = FUSE_ARGS_INIT(3, argv);
    struct fuse_operations ops = folder_operations();
    struct fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
    fuse_opt_free_args(&args);  // what the library made of them
    if (fs == nullptr)
        return 1;
    // The ending signals wait from before the mount until the loop's
    // handlers are set: one that came between them ended the program at
    // once, the folder left mounted with nobody serving it. Held back, it
    // ends the loop as soon as it starts, and the folder is unmounted.
    sigset_t ending;
    sigset_t before;
    sigemptyset(&ending);
    for (int sig : {SIGHUP, SIGINT, SIGTERM})
        sigaddset(&ending, sig);
    if (sigprocmask(SIG_BLOCK, &ending, &before) != 0) {
        fuse_destroy(fs);
        return 1;
    }
    int status = 1;
    if (fuse_mount(fs, dir.c_str()) == 0) {
        struct fuse_session* se = fuse_get_session(fs);
        if (fuse_daemonize(foreground ? 1 : 0) == 0 && fuse_set_signal_handlers(se) == 0) {
            sigprocmask(SIG_SETMASK, &before, nullptr);
            // A signal that ended the loop is an unmount like any other.
            status = fuse_loop_mt(fs, 0) < 0 ? 1 : 0;
            fuse_remove_signal_handlers(se);
        }
        fuse_unmount(fs);
    }
    sigprocmask(SIG_SETMASK, &before, nullptr);
    fuse_destroy(fs);
    return status;
}
