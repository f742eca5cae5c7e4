// randread FILE COUNT SIZE BUDGET_SECONDS
// COUNT reads of SIZE bytes at offsets spread over FILE by a fixed seed, so
// every mount gets the same ones, each read checked to come whole. Stops
// early when the budget of seconds is spent (a mount that reads an archive
// through to each offset may take hours). Prints the reads done and the
// seconds they took.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

static double now() {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: randread FILE COUNT SIZE BUDGET_SECONDS\n");
        return 2;
    }
    int fd = open(argv[1], O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
        perror(argv[1]);
        return 1;
    }
    unsigned long count = strtoul(argv[2], nullptr, 10);
    size_t size = strtoul(argv[3], nullptr, 10);
    double budget = atof(argv[4]);
    uint64_t span = static_cast<uint64_t>(st.st_size) - size;
    std::vector<char> buf(size);
    uint64_t s = 0x2545F4914F6CDD1Dull;
    double start = now();
    unsigned long done = 0;
    while (done < count) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        off_t at = static_cast<off_t>(s % (span + 1));
        if (pread(fd, buf.data(), size, at) != static_cast<ssize_t>(size)) {
            perror("randread: pread");
            return 1;
        }
        done++;
        if (done % 64 == 0 && now() - start > budget)
            break;
    }
    printf("%lu %.6f\n", done, now() - start);
    return 0;
}
