// timed BYTES CONSOLE TIME_FILE -- COMMAND [ARG...]
// Runs the command once and writes its wall time in microseconds to
// TIME_FILE.
//
// Before the clock starts, about BYTES of memory are touched and freed: the
// virtual machine charges a lot for guest memory touched for the first
// time, and a tool that writes BYTES should not pay that where the one
// before it did not.
//
// CONSOLE says what the command finds as its controlling terminal, so as
// the direct console of tolvex: "none" (a session of its own, no terminal)
// or "pty" (a pseudo-terminal of its own, read as fast as it fills and
// dropped, as a quick terminal would). Standard input, output and error
// stay the caller's either way. Ends with the command's status.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

static void touch_and_free(size_t bytes) {
    if (bytes == 0)
        return;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
        perror("timed: mmap");
        exit(1);
    }
    volatile char* c = static_cast<volatile char*>(p);
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (size_t i = 0; i < bytes; i += page)
        c[i] = 1;
    munmap(p, bytes);
}

static long long now_us() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

int main(int argc, char** argv) {
    if (argc < 6 || strcmp(argv[4], "--") != 0 ||
        (strcmp(argv[2], "none") != 0 && strcmp(argv[2], "pty") != 0)) {
        fprintf(stderr, "usage: timed BYTES none|pty TIME_FILE -- COMMAND [ARG...]\n");
        return 2;
    }
    bool pty = strcmp(argv[2], "pty") == 0;
    int master = -1;
    int slave = -1;
    if (pty) {
        struct winsize ws = {};
        ws.ws_row = 25;
        ws.ws_col = 80;
        if (openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
            perror("timed: openpty");
            return 1;
        }
    }
    touch_and_free(strtoull(argv[1], nullptr, 10));

    long long start = now_us();
    pid_t pid = fork();
    if (pid < 0) {
        perror("timed: fork");
        return 1;
    }
    if (pid == 0) {
        if (pty) {
            // The slave stays open here, inherited, so the terminal never
            // loses its last holder before the command opens it.
            close(master);
            if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) != 0)
                _exit(126);
        } else if (setsid() < 0) {
            _exit(126);
        }
        execvp(argv[5], argv + 5);
        _exit(127);
    }
    if (pty) {
        close(slave);
        char buf[65536];
        for (;;) {
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0 || (n < 0 && errno == EINTR))
                continue;
            break;  // EIO once the last holder of the terminal has gone
        }
    }
    int st = 0;
    while (waitpid(pid, &st, 0) < 0 && errno == EINTR) {
    }
    long long end = now_us();
    FILE* out = fopen(argv[3], "w");
    if (out == nullptr || fprintf(out, "%lld\n", end - start) < 0 || fclose(out) != 0) {
        perror(argv[3]);
        return 1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
}
