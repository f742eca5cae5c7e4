// Entries larger than one read of the pack: the data comes through in runs
// of many blocks, and a block may begin in one run and end in the next.
// What the person sees must not show it: one progress line per block of
// 16,000 bytes, counted from the start of the entry's data, every one sent
// to the terminal.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "pack/stream.h"
#include "packwriter.h"
#include "support.h"

static std::string pattern(size_t n, unsigned seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>((i * 131 + i / 977 + seed) & 0xFF);
    return s;
}

// Every progress line an entry of `passed` bytes has, then its result.
static std::string console_lines(const std::string& path, size_t passed) {
    std::string s;
    for (size_t t = 16000; t < passed + 16000; t += 16000)
        s += square + " UnPacking " + path + " ... " + std::to_string(t < passed ? t : passed) + "\r";
    return s + square + " UnPacked " + right30(path) + "    (" + std::to_string(passed) +
           " bytes)   \r\x1b" "D";
}

struct Dirs {
    std::string dir;
    std::string dest;
};

static Dirs dirs() {
    Dirs d;
    d.dir = scratch_dir();
    d.dest = d.dir + "/out";
    mkdir(d.dest.c_str(), 0755);
    return d;
}

TEST(LargeEntries, EveryBlockGetsItsProgressLineAcrossReads) {
    // Sizes around and past the read buffer, one ending on a block edge; the
    // headers before each entry put the blocks off the buffer's edges.
    const size_t buf = pack_buffer_size;
    std::vector<PackEntry> entries = {{"A.BIN", pattern(2 * buf + 1, 1)},
                                      {"B.BIN", pattern(16000 * (buf / 16000 + 3), 2)},
                                      {"C.BIN", pattern(buf + 7, 3)},
                                      {"D.BIN", pattern(3, 4)}};
    Dirs d = dirs();
    std::string pack = d.dir + "/big.mox";
    write_file(pack, make_pack("", "TESTER", entries));
    std::string log = d.dir + "/log";
    PtyRun r = pty_start({pack, d.dest}, "", log);
    EXPECT_EQ(pty_finish(r), 0);
    std::string expected;
    for (const PackEntry& e : entries)
        expected += console_lines(d.dest + "/" + e.stored_name, e.data.size());
    EXPECT_EQ(r.seen, expected);
    for (const PackEntry& e : entries)
        EXPECT_EQ(read_file(d.dest + "/" + e.stored_name), e.data) << e.stored_name;
}

TEST(LargeEntries, LinesTooLongForTheTerminalAreAllSent) {
    // On 40 columns each line takes two rows.
    Dirs d = dirs();
    std::string pack = d.dir + "/big.mox";
    write_file(pack, make_pack("", "TESTER", {{"WIDE.BIN", pattern(40000, 9)}}));
    std::string log = d.dir + "/log";
    PtyRun r = pty_start({pack, d.dest}, "", log);
    struct winsize ws = {};
    ws.ws_row = 25;
    ws.ws_col = 40;
    ASSERT_EQ(ioctl(r.master, TIOCSWINSZ, &ws), 0);
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_EQ(r.seen, console_lines(d.dest + "/WIDE.BIN", 40000));
}

TEST(LargeEntries, APackFromAPipeInSmallPiecesComesOutTheSame) {
    std::vector<PackEntry> entries = {{"A.BIN", pattern(300007, 5)}, {"B.BIN", pattern(20, 6)}};
    std::string bytes = make_pack("", "TESTER", entries);
    Dirs d = dirs();
    std::string fifo = d.dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        // Odd-sized pieces with pauses, so reads come back short.
        int fd = open(fifo.c_str(), O_WRONLY);
        for (size_t at = 0; at < bytes.size(); at += 12345) {
            size_t n = bytes.size() - at < 12345 ? bytes.size() - at : 12345;
            if (write(fd, bytes.data() + at, n) != static_cast<ssize_t>(n))
                _exit(1);
            usleep(2000);
        }
        _exit(0);
    }
    std::string log = d.dir + "/log";
    PtyRun r = pty_start({fifo, d.dest}, "", log);
    EXPECT_EQ(pty_finish(r), 0);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(r.seen, console_lines(d.dest + "/A.BIN", 300007) +
                          console_lines(d.dest + "/B.BIN", 20));
    EXPECT_EQ(read_file(d.dest + "/A.BIN"), entries[0].data);
    EXPECT_EQ(read_file(d.dest + "/B.BIN"), entries[1].data);
}

TEST(LargeEntries, APackCutShortInsideALargeEntry) {
    // Cut inside a block and on a block edge, both past the first read.
    const size_t buf = pack_buffer_size;
    for (size_t present : {buf + 500001, 16000 * (buf / 16000 + 30)}) {
        std::string data = pattern(3 * buf, 7);
        Dirs d = dirs();
        std::string pack = d.dir + "/cut.mox";
        std::string bytes = make_pack("", "TESTER", {{"CUT.BIN", data}});
        bytes.resize(148 + 144 + present);
        write_file(pack, bytes);
        std::string log = d.dir + "/log";
        PtyRun r = pty_start({pack, d.dest}, "", log);
        EXPECT_EQ(pty_finish(r), 3);
        EXPECT_EQ(r.seen, console_lines(d.dest + "/CUT.BIN", present));
        EXPECT_EQ(read_file(d.dest + "/CUT.BIN"), data.substr(0, present));
        EXPECT_NE(read_file(log).find("\xFE Unexpected end of pack: " + d.dest + "/CUT.BIN has " +
                                      std::to_string(present) + " of " +
                                      std::to_string(3 * buf) + " bytes\r\n"),
                  std::string::npos);
    }
}

TEST(LargeEntries, AWriteFailureLateInALargeEntryEndsTheRunWithFive) {
    // A file size limit refuses the bytes past a point inside the second
    // read's run: the blocks written whole before it showed their lines,
    // then the error.
    const size_t limit = pack_buffer_size + 10007;
    Dirs d = dirs();
    std::string pack = d.dir + "/big.mox";
    std::string data = pattern(2 * limit, 8);
    write_file(pack, make_pack("", "TESTER", {{"BIG.BIN", data}, {"NEXT", "n"}}));
    std::string log = d.dir + "/log";
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = limit;
    signal(SIGXFSZ, SIG_IGN);  // so the write fails instead
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    PtyRun r = pty_start({pack, d.dest}, "", log);
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(pty_finish(r), 5);
    std::string path = d.dest + "/BIG.BIN";
    std::string lines;
    for (size_t t = 16000; t <= limit; t += 16000)
        lines += square + " UnPacking " + path + " ... " + std::to_string(t) + "\r";
    EXPECT_EQ(r.seen, lines) << "up to the last whole block's line";
    EXPECT_EQ(read_file(path), data.substr(0, limit));
    std::string out = read_file(log);
    EXPECT_EQ(out.substr(out.find("\xFE Extracting")),
              "\xFE Extracting to " + d.dest + "/\r\n\xFE Error writing file '" + path + "'\r\n");
    EXPECT_FALSE(path_exists(d.dest + "/NEXT"));
}
