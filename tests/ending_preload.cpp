// Preloaded into tolvex by the ending-signal test: the close of the output
// file at END_AT_CLOSE raises END_SIGNAL first, at the moment the console
// still holds the entry's last progress lines, where a signal from outside
// may come as well. With END_SKIP, that many closes of the file pass
// first (a pack being made opens each file once to look at it).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

extern "C" int close(int fd) {
    using Close = int (*)(int);
    static Close next = reinterpret_cast<Close>(dlsym(RTLD_NEXT, "close"));
    const char* watched = getenv("END_AT_CLOSE");
    const char* sig = getenv("END_SIGNAL");
    if (watched != nullptr && sig != nullptr) {
        char link[64];
        char path[4096];
        (void)snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, path, sizeof path - 1);
        if (n > 0) {
            path[n] = '\0';
            static int skipped;
            const char* skip = getenv("END_SKIP");
            if (strcmp(path, watched) == 0 && skipped++ >= (skip != nullptr ? atoi(skip) : 0))
                (void)raise(atoi(sig));
        }
    }
    return next(fd);
}
