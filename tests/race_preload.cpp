// Preloaded into tolvex by the race tests: another program's file appears
// at RACE_PATH the moment the look for an existing file has found nothing
// there, so before tolvex creates its own. The file holds RACE_CONTENT.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

extern "C" int lstat(const char* path, struct stat* st) noexcept {
    using Lstat = int (*)(const char*, struct stat*);
    Lstat next = reinterpret_cast<Lstat>(dlsym(RTLD_NEXT, "lstat"));
    int r = next(path, st);
    const char* watched = getenv("RACE_PATH");
    if (r != 0 && errno == ENOENT && watched != nullptr && strcmp(path, watched) == 0) {
        const char* content = getenv("RACE_CONTENT");
        int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (content != nullptr)
                (void)!write(fd, content, strlen(content));
            (void)close(fd);
        }
        errno = ENOENT;
    }
    return r;
}
