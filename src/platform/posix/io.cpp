#include "platform/posix/internal.h"

#include <cerrno>
#include <unistd.h>

size_t posix_write_all(int fd, const void* p, size_t n) {
    const char* at = static_cast<const char*>(p);
    size_t done = 0;
    while (fd >= 0 && done < n) {
        ssize_t w = write(fd, at + done, n - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<size_t>(w);
    }
    return done;
}

long posix_read(int fd, void* to, size_t n) {
    for (;;) {
        ssize_t r = read(fd, to, n);
        if (r < 0 && errno == EINTR)
            continue;
        return static_cast<long>(r);
    }
}
