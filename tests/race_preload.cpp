// Preloaded into tolvex by the race tests: another program's file appears
// at RACE_PATH the moment before tolvex's first creation there, so that
// creation finds it in the way. The file holds RACE_CONTENT.
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

using Open = int (*)(const char*, int, ...);

static int open_as(const char* next_name, const char* path, int flags, mode_t mode) {
    Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, next_name));
    static bool made;
    const char* watched = getenv("RACE_PATH");
    if (!made && (flags & O_CREAT) && watched != nullptr && strcmp(path, watched) == 0) {
        made = true;
        const char* content = getenv("RACE_CONTENT");
        int fd = next(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            if (content != nullptr)
                (void)!write(fd, content, strlen(content));
            (void)close(fd);
        }
    }
    return next(path, flags, mode);
}

static mode_t mode_of(int flags, va_list ap) {
    return (flags & O_CREAT) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
}

extern "C" int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return open_as("open", path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = mode_of(flags, ap);
    va_end(ap);
    return open_as("open64", path, flags, mode);
}
