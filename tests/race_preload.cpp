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

// Makes the other program's file, once, before the first creation at the
// path.
static void plant(const char* path, int flags) {
    static bool made;
    const char* watched = getenv("RACE_PATH");
    if (made || !(flags & O_CREAT) || watched == nullptr || strcmp(path, watched) != 0)
        return;
    made = true;
    using Open = int (*)(const char*, int, ...);
    Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    const char* content = getenv("RACE_CONTENT");
    int fd = next(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
        if (content != nullptr)
            (void)!write(fd, content, strlen(content));
        (void)close(fd);
    }
}

extern "C" int open(const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
    va_end(ap);
    using Open = int (*)(const char*, int, ...);
    Open next = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    plant(path, flags);
    return next(path, flags, mode);
}

// The creations relative to the current directory, as the program makes
// them without a folder of -d (the header names it openat64 where offsets
// are 64-bit, for the program and this file alike).
extern "C" int openat(int dir, const char* path, int flags, ...) {
    va_list ap;
    va_start(ap, flags);
    mode_t mode = (flags & O_CREAT) ? static_cast<mode_t>(va_arg(ap, int)) : 0;
    va_end(ap);
    using OpenAt = int (*)(int, const char*, int, ...);
    OpenAt next = reinterpret_cast<OpenAt>(dlsym(RTLD_NEXT, "openat"));
    if (dir == AT_FDCWD)
        plant(path, flags);
    return next(dir, path, flags, mode);
}

