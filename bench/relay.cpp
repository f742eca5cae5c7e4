// relay FILE...
// Writes every file anew, all of them in turns of 64 KiB, and puts each new
// copy in place of the old one.
//
// On tmpfs in this virtual machine a file reads back at a speed that depends
// on how its pages of memory lie, which depends on what was freed and taken
// before it was written: a pack made after an earlier run's output was
// removed read 25% slower than the tar made from the same files a moment
// later. Written in turns, the workload's files get their pages from the
// same stream, so each tool starts from files laid out alike.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

static void fail(const std::string& what) {
    fprintf(stderr, "relay: %s: %s\n", what.c_str(), strerror(errno));
    exit(1);
}

static char chunk[64 * 1024];

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: relay FILE...\n");
        return 2;
    }
    std::vector<std::string> paths(argv + 1, argv + argc);
    std::vector<off_t> done(paths.size(), 0);
    std::vector<bool> ended(paths.size(), false);
    for (size_t left = paths.size(); left > 0;) {
        for (size_t i = 0; i < paths.size(); i++) {
            if (ended[i])
                continue;
            // Opened for each turn: a workload may have more files than a
            // process may hold open.
            std::string fresh = paths[i] + ".relay";
            int in = open(paths[i].c_str(), O_RDONLY);
            int flags = O_WRONLY | O_CREAT | (done[i] == 0 ? O_TRUNC : 0);
            int out = open(fresh.c_str(), flags, 0644);
            if (in < 0 || out < 0)
                fail(paths[i]);
            ssize_t n = pread(in, chunk, sizeof chunk, done[i]);
            if (n < 0 || (n > 0 && pwrite(out, chunk, static_cast<size_t>(n), done[i]) != n))
                fail(paths[i]);
            done[i] += n;
            close(in);
            if (close(out) != 0)
                fail(fresh);
            if (n < static_cast<ssize_t>(sizeof chunk)) {
                if (rename(fresh.c_str(), paths[i].c_str()) != 0)
                    fail(fresh);
                ended[i] = true;
                left--;
            }
        }
    }
    return 0;
}
