// tolvex-mount on packs of our own: the folder holds what `tolvex -o`
// extracts, byte for byte, read at any offset, by many readers at once, and
// never anything else when the pack changes under it. These need root's
// /dev/fuse and fusermount3; without them they are skipped, with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <thread>
#include <unistd.h>

#include "pack/format.h"
#include "pack/index.h"
#include "pack/stream.h"
#include "packwriter.h"
#include "support.h"

namespace {

std::string fuse_missing() {
    if (access("/dev/fuse", R_OK | W_OK) != 0)
        return "/dev/fuse is not there or not open to this user";
    if (system("command -v fusermount3 >/dev/null 2>&1") != 0)
        return "fusermount3 is not installed (Debian: fuse3)";
    return "";
}

#define NEEDS_FUSE()                                                    \
    do {                                                                \
        std::string why = fuse_missing();                               \
        if (!why.empty())                                               \
            GTEST_SKIP() << "tolvex-mount needs FUSE: " << why;         \
    } while (0)

bool is_mount_point(const std::string& dir) {
    std::string mounts = read_file("/proc/self/mounts");
    return mounts.find(" " + dir + " ") != std::string::npos;
}

void unmount(const std::string& dir, bool lazy = false) {
    std::string cmd = std::string("fusermount3 -u ") + (lazy ? "-z " : "") + "'" + dir + "' 2>/dev/null";
    if (system(cmd.c_str()) != 0)
        ADD_FAILURE() << cmd;
}

// tolvex-mount -f PACK DIR as a child of the test, the folder mounted when
// start returns; unmounted at the latest when the record goes.
struct Mounted {
    std::string dir;
    pid_t pid = -1;
    bool start(const std::string& pack) {
        dir = scratch_dir() + "/m";
        mkdir(dir.c_str(), 0755);
        pid = fork();
        if (pid == 0) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            execl(MOUNT_BIN, MOUNT_BIN, "-f", pack.c_str(), dir.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        for (int i = 0; i < 1000; i++) {
            if (is_mount_point(dir))
                return true;
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return false;
            }
            usleep(10000);
        }
        return false;
    }
    // The program's status once the folder is unmounted (or -1 when it is
    // still running after 10 seconds).
    int wait_end() {
        for (int i = 0; i < 1000 && pid > 0; i++) {
            int st;
            if (waitpid(pid, &st, WNOHANG) == pid) {
                pid = -1;
                return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
            }
            usleep(10000);
        }
        return -1;
    }
    int stop() {
        unmount(dir);
        return wait_end();
    }
    ~Mounted() {
        if (pid > 0) {
            unmount(dir, true);
            if (wait_end() == -1) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
};

struct MountRun {
    int status;
    std::string out;
    std::string err;
};

MountRun run_mount(const std::vector<std::string>& args) {
    std::string io = scratch_dir();
    pid_t pid = fork();
    if (pid == 0) {
        int out = open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, 1);
        dup2(err, 2);
        std::vector<char*> argv = {const_cast<char*>(MOUNT_BIN)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(MOUNT_BIN, argv.data());
        _exit(127);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return {WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st), read_file(io + "/out"),
            read_file(io + "/err")};
}

std::string noise(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g());
    return s;
}

// A read of n bytes at off, or "errno N" when the open or the read fails.
std::string read_at(const std::string& path, off_t off, size_t n) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "errno " + std::to_string(errno);
    std::string s(n, '\0');
    ssize_t r = pread(fd, &s[0], n, off);
    int e = errno;
    close(fd);
    if (r < 0)
        return "errno " + std::to_string(e);
    s.resize(static_cast<size_t>(r));
    return s;
}

std::string bad_checksum(const PackEntry& e) {
    std::string b = entry_bytes(e);
    b[0] = static_cast<char>(b[0] ^ 1);
    return b;
}

const std::string big = noise(3 * 1024 * 1024 + 4321, 7);  // past the read buffer's 2 MiB

// Names of every kind a pack may hold: paths, code page 437 letters, an
// escape sequence and control bytes, two entries to one file, and those
// extraction makes no file of.
std::string mixed_pack(const std::string& comment) {
    std::vector<std::string> entries = {
        entry_bytes({"README.TXT", "hello\r\n"}),
        entry_bytes({"DOCS\\MANUAL.TXT", "the manual"}),
        entry_bytes({"A\xA5O.TXT", "a\xA5o"}),
        entry_bytes({"EVIL\x1B[2J\x08\x08.TXT", "escape"}),
        entry_bytes({"DUP.TXT", "the first"}),
        bad_checksum({"BAD.TXT", "never shown"}),
        entry_bytes({"EMPTY.BIN", ""}),
        // (empty: one of these with data ends a run, with status 5)
        entry_bytes({".", ""}),
        entry_bytes({"DOCS\\", ""}),
        entry_bytes({std::string(128, '\xDB'), ""}),
        entry_bytes({"SUB/DIR\\DUP.TXT", "the second, which -o leaves"}),
        bad_checksum({"README.TXT", "a bad later one leaves the first"}),
        entry_bytes({"BIG.BIN", big}),
    };
    std::string p = pack_header_bytes(static_cast<uint16_t>(entries.size()),
                                      static_cast<uint32_t>(pack_header_size + comment.size()),
                                      "TESTER") +
                    nibble_swapped(comment);
    for (const std::string& e : entries)
        p += e;
    return p;
}

// The folder's files are the extraction's: the same names, bytes and sizes.
void expect_same_as_extraction(const std::string& pack, const std::string& what) {
    std::string dest = scratch_dir();
    RunResult x = run_tolvex({"-o", pack, dest});
    ASSERT_TRUE(x.status == 0 || x.status == 3) << what << ": " << x.out;
    Mounted m;
    ASSERT_TRUE(m.start(pack)) << what;
    std::vector<std::string> names = list_dir(dest);
    std::vector<std::string> shown = list_dir(m.dir);
    // (the comment's file aside, which extraction does not write)
    shown.erase(std::remove(shown.begin(), shown.end(), ".comment"), shown.end());
    EXPECT_EQ(shown, names) << what;
    for (const std::string& n : names) {
        struct stat st;
        ASSERT_EQ(stat((m.dir + "/" + n).c_str(), &st), 0) << what << ": " << n;
        std::string want = read_file(dest + "/" + n);
        EXPECT_EQ(static_cast<size_t>(st.st_size), want.size()) << what << ": " << n;
        EXPECT_TRUE(read_file(m.dir + "/" + n) == want) << what << ": " << n;
    }
    EXPECT_EQ(m.stop(), 0) << what;
}

TEST(Mount, EveryFileIsTheExtractionsReadOnlyWithThePacksTimeAndComment) {
    NEEDS_FUSE();
    std::string dir = scratch_dir();
    std::string pack = dir + "/mixed.mox";
    const std::string comment = "A comment\r\n\xFE with \xA5 and a bell\x07\n";
    write_file(pack, mixed_pack(comment));
    expect_same_as_extraction(pack, "mixed");

    Mounted m;
    ASSERT_TRUE(m.start(pack));
    // The names -l gives, the later of two for one file, and nothing else.
    EXPECT_EQ(list_dir(m.dir),
              (std::vector<std::string>{".comment", "A\u00D1O.TXT", "BIG.BIN", "DUP.TXT", "EMPTY.BIN",
                                        "EVIL\u2190[2J\u25D8\u25D8.TXT", "MANUAL.TXT",
                                        "README.TXT"}));
    EXPECT_EQ(read_file(m.dir + "/DUP.TXT"), "the second, which -o leaves");
    EXPECT_EQ(read_file(m.dir + "/README.TXT"), "hello\r\n");

    struct stat pst, st;
    ASSERT_EQ(stat(pack.c_str(), &pst), 0);
    ASSERT_EQ(stat((m.dir + "/BIG.BIN").c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, pst.st_mtim.tv_sec);
    EXPECT_EQ(st.st_mtim.tv_nsec, pst.st_mtim.tv_nsec);
    EXPECT_EQ(st.st_mode & 07777, 0444u);

    EXPECT_EQ(read_file(m.dir + "/.comment"), "A comment\r\n\u25A0 with \u00D1 and a bell\x07\n");

    // Nothing can be written, made or removed, even by root.
    std::string f = m.dir + "/README.TXT";
    EXPECT_EQ(open(f.c_str(), O_WRONLY), -1);
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(open((m.dir + "/NEW").c_str(), O_WRONLY | O_CREAT, 0644), -1);
    EXPECT_EQ(unlink(f.c_str()), -1);
    EXPECT_EQ(rename(f.c_str(), (m.dir + "/X").c_str()), -1);
    EXPECT_EQ(mkdir((m.dir + "/D").c_str(), 0755), -1);
    EXPECT_EQ(truncate(f.c_str(), 0), -1);
    EXPECT_EQ(setxattr(f.c_str(), "user.note", "x", 1, 0), -1);
    EXPECT_EQ(read_file(f), "hello\r\n");
    EXPECT_EQ(m.stop(), 0);

    // An entry of that name is the file extraction makes: it takes the
    // name from the comment. A pack without a comment has no such file.
    Fixture named = pack_of({{"DOCS\\.comment", "an entry"}}, "the comment");
    Mounted n;
    ASSERT_TRUE(n.start(named.pack));
    EXPECT_EQ(read_file(n.dir + "/.comment"), "an entry");
    EXPECT_EQ(n.stop(), 0);
    Fixture bare = pack_of({{"A.TXT", "a"}});
    Mounted b;
    ASSERT_TRUE(b.start(bare.pack));
    EXPECT_EQ(list_dir(b.dir), std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(b.stop(), 0);
}

TEST(Mount, ACutShortPackShowsWhatExtractionWrites) {
    NEEDS_FUSE();
    const std::string whole = mixed_pack("cut\n");
    size_t big_data = whole.size() - big.size();
    size_t last_header = big_data - entry_header_size;
    std::string dir = scratch_dir();
    // Inside the comment, at an entry's start, inside a header, inside the
    // big entry's data on either side of 2 MiB, one byte short.
    for (size_t cut : {pack_header_size + 2, pack_header_size + 4, last_header,
                       last_header + 70, big_data + 1, big_data + 2 * 1024 * 1024 + 3,
                       whole.size() - 1}) {
        std::string pack = dir + "/cut" + std::to_string(cut) + ".mox";
        write_file(pack, whole.substr(0, cut));
        expect_same_as_extraction(pack, "cut at " + std::to_string(cut));
    }
}

TEST(Mount, RandomRangesDecodeJustThoseBytes) {
    NEEDS_FUSE();
    const std::string data = noise(5 * 1024 * 1024 + 17, 3);
    Fixture f = pack_of({{"SMALL.TXT", "small"}, {"DATA.BIN", data}, {"AFTER.TXT", "after"}});
    Mounted m;
    ASSERT_TRUE(m.start(f.pack));
    std::string path = m.dir + "/DATA.BIN";
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::mt19937 g(11);
    std::string buf;
    for (int i = 0; i < 2000; i++) {
        size_t off = g() % (data.size() + 1000);
        size_t len = 1 + g() % (i % 10 == 0 ? 600000 : 9000);
        buf.assign(len, '\0');
        ssize_t r = pread(fd, &buf[0], len, static_cast<off_t>(off));
        std::string want = off < data.size() ? data.substr(off, len) : "";
        ASSERT_EQ(r, static_cast<ssize_t>(want.size())) << off << "+" << len;
        ASSERT_TRUE(buf.compare(0, want.size(), want) == 0) << off << "+" << len;
    }
    close(fd);
    EXPECT_EQ(read_file(m.dir + "/AFTER.TXT"), "after");
    EXPECT_EQ(m.stop(), 0);
}

TEST(Mount, SixtyFiveThousandFiveHundredThirtyFiveEntries) {
    NEEDS_FUSE();
    std::vector<PackEntry> entries;
    std::vector<std::string> names;
    for (unsigned i = 0; i < 65535; i++) {
        char name[16];
        snprintf(name, sizeof name, "F%05u.TXT", i);
        entries.push_back({name, std::string(i % 13, static_cast<char>('a' + i % 26))});
        names.push_back(name);
    }
    Fixture f = pack_of(entries);
    Mounted m;
    ASSERT_TRUE(m.start(f.pack));
    EXPECT_EQ(list_dir(m.dir), names);
    for (unsigned i = 0; i < 65535; i += 997)
        EXPECT_EQ(read_file(m.dir + "/" + names[i]), entries[i].data) << names[i];
    EXPECT_EQ(read_file(m.dir + "/" + names[65534]), entries[65534].data);
    EXPECT_EQ(m.stop(), 0);
}

TEST(Mount, ManyReadersAtOnceEachGetTheirOwnBytes) {
    NEEDS_FUSE();
    std::vector<PackEntry> entries;
    for (unsigned i = 0; i < 8; i++)
        entries.push_back({"R" + std::to_string(i) + ".BIN", noise(700000 + i * 4099, 100 + i)});
    Fixture f = pack_of(entries);
    Mounted m;
    ASSERT_TRUE(m.start(f.pack));
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (unsigned t = 0; t < 16; t++)
        readers.emplace_back([&, t] {
            const PackEntry& e = entries[t % entries.size()];
            int fd = open((m.dir + "/" + e.stored_name).c_str(), O_RDONLY);
            std::mt19937 g(t);
            std::string buf;
            for (int i = 0; i < 400 && fd >= 0; i++) {
                size_t off = g() % e.data.size();
                size_t len = 1 + g() % 70000;
                buf.assign(len, '\0');
                ssize_t r = pread(fd, &buf[0], len, static_cast<off_t>(off));
                std::string want = e.data.substr(off, len);
                if (r != static_cast<ssize_t>(want.size()) || buf.compare(0, want.size(), want) != 0)
                    wrong++;
            }
            if (fd < 0)
                wrong++;
            else
                close(fd);
        });
    for (std::thread& r : readers)
        r.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(m.stop(), 0);
}

TEST(Mount, UnmountDuringAReadLetsTheReaderFinishThenEnds) {
    NEEDS_FUSE();
    Fixture f = pack_of({{"BIG.BIN", big}});
    Mounted m;
    ASSERT_TRUE(m.start(f.pack));
    int fd = open((m.dir + "/BIG.BIN").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    std::string got(big.size(), '\0');
    size_t half = big.size() / 2;
    ASSERT_EQ(read(fd, &got[0], half), static_cast<ssize_t>(half));

    // Busy while the file is open; a lazy unmount takes the folder away at
    // once and leaves the open file readable to its end.
    EXPECT_NE(system(("fusermount3 -u '" + m.dir + "' 2>/dev/null").c_str()), 0);
    EXPECT_TRUE(is_mount_point(m.dir));
    EXPECT_EQ(system(("fusermount3 -u -z '" + m.dir + "'").c_str()), 0);
    EXPECT_FALSE(is_mount_point(m.dir));
    size_t done = half;
    while (done < big.size()) {
        ssize_t r = read(fd, &got[done], big.size() - done);
        ASSERT_GT(r, 0);
        done += static_cast<size_t>(r);
    }
    EXPECT_TRUE(got == big);
    close(fd);
    EXPECT_EQ(m.wait_end(), 0);
}

TEST(Mount, InTheForegroundASignalUnmountsAndEnds) {
    NEEDS_FUSE();
    Fixture f = pack_of({{"A.TXT", "a"}});
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        Mounted m;
        ASSERT_TRUE(m.start(f.pack));
        ASSERT_EQ(kill(m.pid, sig), 0);
        EXPECT_EQ(m.wait_end(), 0) << sig;
        EXPECT_FALSE(is_mount_point(m.dir)) << sig;
    }
}

// What is done to the pack under the mount, after a first read went well.
enum Change { written_over, cut, grown, renamed_over, time_set_back };

TEST(Mount, APackChangedUnderTheMountGivesIoErrorsFromThenOn) {
    NEEDS_FUSE();
    const std::vector<PackEntry> entries = {{"ONE.TXT", "first file"}, {"TWO.BIN", noise(300000, 5)}};
    // The same layout, other bytes: read at the same places, another file's.
    const std::vector<PackEntry> others = {{"ONE.TXT", "FIRST FILE"}, {"TWO.BIN", noise(300000, 6)}};
    for (Change c : {written_over, cut, grown, renamed_over, time_set_back}) {
        Fixture f = pack_of(entries);
        std::string original = read_file(f.pack);
        struct stat before;
        ASSERT_EQ(stat(f.pack.c_str(), &before), 0);
        Mounted m;
        ASSERT_TRUE(m.start(f.pack));
        ASSERT_EQ(read_at(m.dir + "/ONE.TXT", 0, 100), "first file");
        // Open across the change, at a place not read yet.
        int open_fd = open((m.dir + "/TWO.BIN").c_str(), O_RDONLY);
        ASSERT_GE(open_fd, 0);
        switch (c) {
        case written_over:
            write_file(f.pack, make_pack("", "TESTER", others));
            break;
        case cut:
            ASSERT_EQ(truncate(f.pack.c_str(), static_cast<off_t>(original.size() - 1000)), 0);
            break;
        case grown:
            write_file(f.pack, original + entry_bytes({"THREE.TXT", "more"}));
            break;
        case renamed_over:
            write_file(f.dir + "/new.mox", make_pack("", "TESTER", others));
            ASSERT_EQ(rename((f.dir + "/new.mox").c_str(), f.pack.c_str()), 0);
            break;
        case time_set_back: {
            std::string p = make_pack("", "TESTER", others);
            write_file(f.pack, p);
            struct timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(utimensat(AT_FDCWD, f.pack.c_str(), times, 0), 0);
            break;
        }
        }
        char byte;
        EXPECT_EQ(pread(open_fd, &byte, 1, 200000), -1) << c;
        EXPECT_EQ(errno, EIO) << c;
        close(open_fd);
        std::string eio = "errno " + std::to_string(EIO);
        EXPECT_EQ(read_at(m.dir + "/TWO.BIN", 1000, 5000), eio) << c;
        EXPECT_EQ(read_at(m.dir + "/ONE.TXT", 0, 100), eio) << c;
        // Put back as it was: still nothing.
        write_file(f.pack, original);
        EXPECT_EQ(read_at(m.dir + "/ONE.TXT", 0, 100), eio) << c;
        EXPECT_EQ(m.stop(), 0) << c;
    }
}

TEST(Mount, WhatIsNoPackIsRefusedWithTheRunsMessagesAndStatuses) {
    std::string dir = scratch_dir();
    write_file(dir + "/text.txt", "just some text, long enough to be a pack header if it were one "
                                  "but without the signature that a pack begins with..............."
                                  "...............................................");
    write_file(dir + "/short.mox", "xx-0--");  // shorter than a header, and no signature
    ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0644), 0);
    mkdir((dir + "/folder").c_str(), 0755);
    struct Case {
        std::string pack;
        int status;
        std::string out;
        bool run_too;  // the run says the same (it would wait on a FIFO)
    } cases[] = {
        {dir + "/text.txt", 6, "\xFE Unknown pack format\r\n\r\n", true},
        {dir + "/short.mox", 6, "\xFE Unknown pack format\r\n\r\n", true},
        {dir + "/missing.mox", 2, "\xFE Unable to open '" + dir + "/missing.mox'\r\n\r\n", true},
        {dir + "/folder", 2, "\xFE Unable to open '" + dir + "/folder'\r\n\r\n", true},
        {dir + "/fifo", 2, "\xFE Unable to open '" + dir + "/fifo'\r\n\r\n", false},
    };
    for (const Case& c : cases) {
        MountRun r = run_mount({c.pack, dir});
        EXPECT_EQ(r.status, c.status) << c.pack;
        EXPECT_EQ(r.out, c.out) << c.pack;
        EXPECT_FALSE(is_mount_point(dir));
        if (c.run_too) {
            RunResult t = run_tolvex({c.pack, scratch_dir()});
            EXPECT_EQ(t.status, c.status) << c.pack;
            ASSERT_GE(t.out.size(), c.out.size());
            EXPECT_EQ(t.out.substr(t.out.size() - c.out.size()), c.out) << c.pack;
        }
    }
    // A pack, and no folder to mount it on; no pack, no folder at all.
    Fixture f = pack_of({{"A.TXT", "a"}});
    MountRun r = run_mount({f.pack, dir + "/nowhere"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err, "");
    EXPECT_EQ(run_mount({f.pack}).status, 1);
}

TEST(Mount, InTheBackgroundTheFolderIsThereWhenTheCommandReturns) {
    NEEDS_FUSE();
    Fixture f = pack_of({{"A.TXT", "in the background"}});
    std::string dir = scratch_dir();
    MountRun r = run_mount({f.pack, dir});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(read_file(dir + "/A.TXT"), "in the background");
    EXPECT_EQ(system(("fusermount3 -u '" + dir + "'").c_str()), 0);
    EXPECT_FALSE(is_mount_point(dir));
}

// The desktop's "Open as folder": mounted under $XDG_RUNTIME_DIR, opened
// with xdg-open (here a stand-in that writes down what it opens), and a
// second time opened again without a second mount.
TEST(Mount, OpenAsFolderMountsUnderTheRuntimeDirAndOpensIt) {
    NEEDS_FUSE();
    Fixture f = pack_of({{"DOCS\\README.TXT", "opened"}});
    std::string bin = scratch_dir();
    std::string runtime = scratch_dir();
    std::string opened = bin + "/opened";
    write_file(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" + opened + "'\n");
    chmod((bin + "/xdg-open").c_str(), 0755);
    ASSERT_EQ(symlink(MOUNT_BIN, (bin + "/tolvex-mount").c_str()), 0);
    std::string cmd = "PATH='" + bin + "':\"$PATH\" XDG_RUNTIME_DIR='" + runtime + "' sh '" +
                      SOURCE_DIR "/packaging/linux/tolvex-open-folder' '" + f.pack + "' </dev/null";
    ASSERT_EQ(system(cmd.c_str()), 0);
    ASSERT_EQ(system(cmd.c_str()), 0);
    std::string folder = read_file(opened);
    ASSERT_FALSE(folder.empty());
    folder.pop_back();
    std::string first = folder.substr(0, folder.find('\n'));
    EXPECT_EQ(folder, first + "\n" + first);
    EXPECT_EQ(first.rfind(runtime + "/tolvex/", 0), 0u) << first;
    EXPECT_EQ(first.substr(first.rfind('/')), "/test.mox");
    EXPECT_EQ(read_file(first + "/README.TXT"), "opened");
    unmount(first);
    EXPECT_FALSE(is_mount_point(first)) << "mounted twice";
}

// The index reports to its caller: a file that is no pack, then a pack, in
// one process; and stops at the most files a pack's header can count.
TEST(PackIndex, ReportsANonPackAndHoldsAtMostTheEntriesAHeaderCounts) {
    std::string dir = scratch_dir();
    write_file(dir + "/text", std::string(500, 'x'));
    ASSERT_TRUE(pack_open(&pack_stream, dir + "/text"));
    EXPECT_EQ(read_pack_index(&pack_stream, &pack_index, 255), index_not_a_pack);
    pack_close(&pack_stream);

    std::string p = pack_header_bytes(0, pack_header_size, "TESTER");
    for (unsigned i = 0; i <= index_entry_limit; i++)
        p += entry_bytes({"F" + std::to_string(i), std::string(1, static_cast<char>(i))});
    write_file(dir + "/many.mox", p);
    ASSERT_TRUE(pack_open(&pack_stream, dir + "/many.mox"));
    ASSERT_EQ(read_pack_index(&pack_stream, &pack_index, 255), index_read);
    pack_close(&pack_stream);
    EXPECT_EQ(pack_index.entries.size(), index_entry_limit);
    EXPECT_TRUE(pack_index.beyond_limit);
    long last = index_find(pack_index, "F" + std::to_string(index_entry_limit - 1));
    ASSERT_GE(last, 0);
    EXPECT_EQ(pack_index.entries[static_cast<size_t>(last)].size, 1u);
    EXPECT_EQ(index_find(pack_index, "F" + std::to_string(index_entry_limit)), -1);
}

}  // namespace
