// The pack and the output files on a POSIX system.
#include "platform/platform.h"
#include "platform/posix/internal.h"
#include "platform/posix/pack_at.h"
#include "platform/posix/pack_identity.h"

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

// Packs and the files they replace may be larger than 2 GiB, on 32-bit
// systems too (the build asks for 64-bit offsets).
static_assert(sizeof(off_t) >= 8, "off_t must hold every size of a file");

static int pack_fd = -1;
static struct stat pack_identity;  // never to be written over
static int output_fd = -1;
static int dest_fd = -1;  // the folder of -d, held

bool plat_pack_open(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A directory opens on Linux and fails only on reading, which would
    // read as a file that is no pack.
    if (fstat(fd, &pack_identity) != 0 || S_ISDIR(pack_identity.st_mode)) {
        (void)close(fd);
        return false;
    }
    pack_fd = fd;
    return true;
}

bool posix_is_the_pack(int fd) {
    struct stat st;
    return pack_fd >= 0 && fstat(fd, &st) == 0 && st.st_dev == pack_identity.st_dev &&
           st.st_ino == pack_identity.st_ino;
}

long plat_pack_read(uint8_t* to, size_t n) { return posix_read(pack_fd, to, n); }

bool plat_pack_seek(uint64_t n) {
    // A move that off_t can't hold is refused, never turned into one back.
    if (n > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    return lseek(pack_fd, static_cast<off_t>(n), SEEK_CUR) >= 0;
}

bool plat_pack_seek_to(uint64_t at) {
    if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    return lseek(pack_fd, static_cast<off_t>(at), SEEK_SET) >= 0;
}

uint64_t plat_pack_size() {
    return pack_fd >= 0 && S_ISREG(pack_identity.st_mode)
               ? static_cast<uint64_t>(pack_identity.st_size)
               : 0;
}

bool plat_pack_is_file() { return pack_fd >= 0 && S_ISREG(pack_identity.st_mode); }

void plat_pack_close() {
    if (pack_fd >= 0)
        (void)close(pack_fd);
    pack_fd = -1;
}

// O_NOFOLLOW refuses a link at the folder's name, O_DIRECTORY a file or a
// device; a directory where this program can't make files is of no use.
bool plat_dest_folder(const std::string& path) {
    (void)mkdir(path.c_str(), 0777);
    int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (faccessat(fd, ".", W_OK | X_OK, AT_EACCESS) != 0) {
        (void)close(fd);
        return false;
    }
    dest_fd = fd;
    return true;
}

void plat_dest_folder_leave() {
    if (dest_fd >= 0)
        (void)close(dest_fd);
    dest_fd = -1;
}

// Where a path is reached from: in the held folder by its last part, else
// as it is.
static int base_of(const std::string& path, std::string* name) {
    if (dest_fd < 0) {
        *name = path;
        return AT_FDCWD;
    }
    *name = path.substr(path.rfind('/') + 1);
    return dest_fd;
}

bool plat_exists(const std::string& path) {
    std::string name;
    int at = base_of(path, &name);
    struct stat st;
    return fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

PlatCreate plat_output_create(const std::string& path, bool replace) {
    // Where nothing is in the way, as for most files, one exclusive open
    // gives a new regular file of our own, which none of the checks below
    // could refuse.
    std::string name;
    int at = base_of(path, &name);
    int fd = openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        output_fd = fd;
        posix_output_made();
        return plat_created;
    }
    if (!replace)
        return errno == EEXIST ? plat_in_the_way : plat_not_created;

    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    fd = openat(at, name.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP) {
        // A symbolic link: the question named the link, so the link goes.
        if (unlinkat(at, name.c_str(), 0) != 0)
            return plat_not_created;
        fd = openat(at, name.c_str(), flags | O_EXCL, 0666);
    }
    if (fd < 0)
        return plat_not_created;

    struct stat st;
    if (fstat(fd, &st) != 0) {
        (void)close(fd);
        return plat_not_created;
    }
    if (st.st_dev == pack_identity.st_dev && st.st_ino == pack_identity.st_ino) {
        (void)close(fd);
        return plat_is_the_pack;
    }
    // O_NONBLOCK only kept a FIFO without a reader from hanging the open.
    if ((S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        (void)close(fd);
        return plat_not_created;
    }
    output_fd = fd;
    posix_output_made();
    return plat_created;
}

size_t plat_output_write(const uint8_t* p, size_t n) { return posix_write_all(output_fd, p, n); }

bool plat_output_open() { return output_fd >= 0; }

bool plat_output_close() {
    if (output_fd < 0)
        return true;
    int fd = output_fd;
    output_fd = -1;
    return close(fd) == 0;
}

void plat_close_files() {
    if (output_fd >= 0)
        (void)close(output_fd);  // keeps what was written so far
    output_fd = -1;
    if (dest_fd >= 0)
        (void)close(dest_fd);
    dest_fd = -1;
    plat_pack_close();
}

// ---- Reads at an offset, for the mount (pack_at.h)

bool posix_pack_is_file() { return pack_fd >= 0 && S_ISREG(pack_identity.st_mode); }

long posix_pack_read_at(uint8_t* to, size_t n, uint64_t at) {
    size_t done = 0;
    while (done < n) {
        ssize_t r = pread(pack_fd, to + done, n - done, static_cast<off_t>(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return -1;
        if (r == 0)
            break;
        done += static_cast<size_t>(r);
    }
    return static_cast<long>(done);
}

struct timespec posix_pack_time() { return pack_identity.st_mtim; }

bool posix_pack_unchanged() {
    struct stat st;
    return fstat(pack_fd, &st) == 0 && st.st_size == pack_identity.st_size &&
           st.st_mtim.tv_sec == pack_identity.st_mtim.tv_sec &&
           st.st_mtim.tv_nsec == pack_identity.st_mtim.tv_nsec &&
           st.st_ctim.tv_sec == pack_identity.st_ctim.tv_sec &&
           st.st_ctim.tv_nsec == pack_identity.st_ctim.tv_nsec;
}
