// What making a pack needs of a POSIX system: the files and folders it is
// made of, and the temporary file that becomes the pack when whole.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

static int input_fd = -1;
static int temp_fd = -1;
// Kept where the signal handler can reach it without the heap: the name
// the temporary file was made under, "" when there is none to remove.
static char temp_path[PATH_MAX + 16];

PlatKind plat_kind_of(const std::string& path, uint64_t* size) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return plat_kind_missing;
    if (S_ISDIR(st.st_mode))
        return plat_kind_dir;
    if (!S_ISREG(st.st_mode))
        return plat_kind_other;
    *size = static_cast<uint64_t>(st.st_size);
    return plat_kind_file;
}

bool plat_is_link(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool plat_same_file(const std::string& a, const std::string& b) {
    struct stat sa;
    struct stat sb;
    return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool plat_path_is_absolute(const std::string& path) { return !path.empty() && path[0] == '/'; }

bool plat_dir_names(const std::string& path, std::vector<std::string>* names) {
    DIR* d = opendir(path.c_str());
    if (d == nullptr)
        return false;
    errno = 0;
    while (struct dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names->push_back(e->d_name);
        errno = 0;
    }
    bool read_whole = errno == 0;
    (void)closedir(d);
    return read_whole;
}

bool plat_input_open(const std::string& path) {
    input_fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (input_fd < 0)
        return false;
    (void)posix_fadvise(input_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

long plat_input_read(uint8_t* to, size_t n) { return posix_read(input_fd, to, n); }

void plat_input_close() {
    if (input_fd >= 0)
        (void)close(input_fd);
    input_fd = -1;
}

bool plat_new_pack_begin(const std::string& path) {
    std::string pattern = path + ".tolvex-XXXXXX";
    if (pattern.size() >= sizeof temp_path)
        return false;
    memcpy(temp_path, pattern.c_str(), pattern.size() + 1);
    // mkostemp makes the name anew until no file has it (O_EXCL).
    int fd = mkostemp(temp_path, O_CLOEXEC);
    if (fd < 0) {
        temp_path[0] = '\0';
        return false;
    }
    temp_fd = fd;
    // The pack gets the mode of any new file, not mkostemp's 0600.
    mode_t mask = umask(0);
    (void)umask(mask);
    (void)fchmod(fd, 0666 & ~mask);
    return true;
}

size_t plat_new_pack_write(const uint8_t* p, size_t n) { return posix_write_all(temp_fd, p, n); }

// The folder's own entry made lasting too, so the rename survives a crash.
static void sync_folder_of(const std::string& path) {
    size_t cut = path.rfind('/');
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : path.substr(0, cut);
    int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)fsync(fd);
        (void)close(fd);
    }
}

bool plat_new_pack_commit(const std::string& path, bool replace) {
    int fd = temp_fd;
    temp_fd = -1;
    bool ok = fd >= 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (ok && replace) {
        ok = rename(temp_path, path.c_str()) == 0;
    } else if (ok) {
        // Without replace, a file that came to the path meanwhile stays:
        // a link fails where one is there, then the temporary name goes.
        ok = renameat2(AT_FDCWD, temp_path, AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0;
        if (!ok && (errno == EINVAL || errno == ENOSYS)) {
            ok = link(temp_path, path.c_str()) == 0;
            if (ok)
                (void)unlink(temp_path);
        }
    }
    if (!ok) {
        (void)unlink(temp_path);
    } else {
        sync_folder_of(path);
    }
    temp_path[0] = '\0';
    return ok;
}

void plat_new_pack_discard() {
    if (input_fd >= 0)
        (void)close(input_fd);
    input_fd = -1;
    if (temp_fd >= 0)
        (void)close(temp_fd);
    temp_fd = -1;
    if (temp_path[0] != '\0')
        (void)unlink(temp_path);
    temp_path[0] = '\0';
}
