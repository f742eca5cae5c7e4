// Faults from outside: a full disk, a file-size limit, a destination that
// is missing or read-only, a pack that can't be read, sizes at the edges of 32 bits,
// names of every byte, and a signal at the question. Each must end with the
// message and exit status it calls for, and never lose or misplace data.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <climits>
#include <grp.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

std::string head(const std::string& dest) {
    return banner_text + packed_by + "\xFE Extracting to " + dest + "/\r\n";
}

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>((i * 13 + i / 251) & 0xFF);
    return s;
}

off_t size_of(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 ? st.st_size : -1;
}

// Mounts a tmpfs on dir, in a mount namespace of this test process's own,
// so nothing stays mounted whatever becomes of the test. Returns why it
// can't, or "" when it did.
std::string mount_tmpfs(const std::string& dir, const std::string& options) {
    if (geteuid() != 0)
        return "mounting a tmpfs of the test's own needs root";
    static bool own_namespace = false;
    if (!own_namespace) {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("no mount namespace of its own: ") + strerror(errno);
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("mounts can't be made private: ") + strerror(errno);
        own_namespace = true;
    }
    if (mount("tolvex-test", dir.c_str(), "tmpfs", 0, options.c_str()) != 0)
        return std::string("tmpfs can't be mounted: ") + strerror(errno);
    return "";
}

struct Unmount {
    std::string dir;
    ~Unmount() {
        if (!dir.empty())
            umount2(dir.c_str(), MNT_DETACH);
    }
};

// Writes files of junk into dir until the file system refuses: out of
// space, or out of inodes when each file is empty.
void fill(const std::string& dir, bool inodes) {
    std::string block(65536, 'j');
    for (int i = 0;; i++) {
        int fd = open((dir + "/fill" + std::to_string(i)).c_str(), O_WRONLY | O_CREAT, 0644);
        if (fd < 0)
            return;
        bool full = false;
        if (!inodes) {
            while (write(fd, block.data(), block.size()) > 0) {
            }
            full = true;
        }
        close(fd);
        if (full)
            return;
    }
}

TEST(DiskFull, TheRunEndsWithFiveKeepingWhatWasWritten) {
    struct Case {
        const char* what;
        const char* options;
        enum { none, space, inodes } filled;
        std::vector<PackEntry> entries;
        std::string failing;  // the entry the disk fails under
        bool created;         // whether that one could still be created
    } cases[] = {
        {"fills while written", "size=64k", Case::none,
         {{"SMALL", "fits"}, {"BIG", pattern(200000)}, {"NEXT", "n"}}, "BIG", true},
        {"full before, held in the stream until the close", "size=64k", Case::space,
         {{"TINY", "12345"}, {"NEXT", "n"}}, "TINY", true},
        {"full before, larger than the stream's buffer", "size=64k", Case::space,
         {{"LARGE", pattern(40000)}, {"NEXT", "n"}}, "LARGE", true},
        {"no inode left", "size=1m,nr_inodes=16", Case::inodes,
         {{"NOINODE", "data"}, {"NEXT", "n"}}, "NOINODE", false},
    };
    for (const Case& c : cases) {
        Fixture f = pack_of(c.entries);
        std::string why = mount_tmpfs(f.dest, c.options);
        if (!why.empty())
            GTEST_SKIP() << "a full disk is made as a small tmpfs, and " << why;
        Unmount u{f.dest};
        if (c.filled != Case::none)
            fill(f.dest, c.filled == Case::inodes);

        RunResult r = run_tolvex({f.pack, f.dest});
        std::string failing = f.dest + "/" + c.failing;
        EXPECT_EQ(r.status, 5) << c.what;
        EXPECT_EQ(r.out, head(f.dest) + (c.created ? "" : "\xFE Unable to extract " + failing + "\r\n") +
                             "\xFE Error writing file '" + failing + "'\r\n")
            << c.what;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_FALSE(path_exists(f.dest + "/NEXT")) << c.what;
        const std::string& data =
            std::find_if(c.entries.begin(), c.entries.end(),
                         [&](const PackEntry& e) { return e.stored_name == c.failing; })->data;
        if (c.created) {
            // What reached the disk stays, and is the front of the data.
            std::string kept = read_file(failing);
            EXPECT_LT(kept.size(), data.size()) << c.what;
            EXPECT_EQ(kept, data.substr(0, kept.size())) << c.what;
        } else {
            EXPECT_FALSE(path_exists(failing)) << c.what;
        }
        if (c.entries[0].stored_name == "SMALL") {
            EXPECT_EQ(read_file(f.dest + "/SMALL"), "fits");
        }
    }
}

TEST(FileSizeLimit, AWriteBeyondItFailsAsOnAFullDisk) {
    // Under `ulimit -f` the write past the limit is refused, not the
    // program killed: the message, status 5, and the log written out.
    const unsigned long limit = 65536;
    Fixture f = pack_of({{"SMALL", "fits"}, {"BIG", pattern(200000)}, {"NEXT", "n"}});
    RunResult r = run_tolvex_limited({f.pack, f.dest}, limit);
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, head(f.dest) + "\xFE Error writing file '" + f.dest + "/BIG'\r\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(f.dest + "/SMALL"), "fits");
    EXPECT_EQ(read_file(f.dest + "/BIG"), pattern(200000).substr(0, limit));
    EXPECT_FALSE(path_exists(f.dest + "/NEXT"));
}

TEST(DiskFull, AnEmptyEntryHasNothingToLose) {
    // Even on a device that takes no byte, an entry of no data succeeds.
    Fixture f = pack_of({{"full", ""}});
    RunResult r = run_tolvex({f.pack, "/dev"}, "s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, question("/dev/full"));
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to /dev/\r\n" +
                         "\xFE Tolvex: 1 file(s) processed.\r\n");
    struct stat st;
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "the device must not be replaced";
}

TEST(Destination, MissingOrNotADirectory) {
    // An entry with data can't be written and ends the run; one without
    // data has nothing to lose and the run goes on.
    Fixture f = pack_of({});
    write_file(f.dir + "/plain", "a file");
    for (const std::string& dest : {f.dir + "/missing", f.dir + "/plain"}) {
        write_file(f.pack, make_pack("", "TESTER", {{"E1", ""}, {"E2", ""}}));
        RunResult r = run_tolvex({f.pack, dest});
        EXPECT_EQ(r.status, 0) << dest;
        EXPECT_EQ(r.out, head(dest) + "\xFE Unable to extract " + dest + "/E1\r\n" +
                             "\xFE Unable to extract " + dest + "/E2\r\n" +
                             "\xFE Tolvex: 2 file(s) processed.\r\n");

        write_file(f.pack, make_pack("", "TESTER", {{"A", "data"}, {"B", "b"}}));
        r = run_tolvex({f.pack, dest});
        EXPECT_EQ(r.status, 5) << dest;
        EXPECT_EQ(r.out, head(dest) + "\xFE Unable to extract " + dest + "/A\r\n" +
                             "\xFE Error writing file '" + dest + "/A'\r\n");
    }
    EXPECT_FALSE(path_exists(f.dir + "/missing"));
    EXPECT_EQ(read_file(f.dir + "/plain"), "a file");
}

TEST(Destination, ReadOnly) {
    // Root writes through any mode, so as root the destination is a tmpfs
    // remounted read-only; as anyone else, modes do it.
    Fixture f = pack_of({});
    write_file(f.dest + "/OLD", "old");
    Unmount u;
    if (geteuid() == 0) {
        std::string why = mount_tmpfs(f.dest, "size=64k");
        if (!why.empty())
            GTEST_SKIP() << "a read-only destination needs, as root, a tmpfs of its own, and "
                         << why;
        u.dir = f.dest;
        write_file(f.dest + "/OLD", "old");
        ASSERT_EQ(mount(nullptr, f.dest.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
            << strerror(errno);
    } else {
        // The directory's mode stops new files; the file's, rewriting it.
        ASSERT_EQ(chmod((f.dest + "/OLD").c_str(), 0444), 0);
        ASSERT_EQ(chmod(f.dest.c_str(), 0555), 0);
    }
    std::string old = f.dest + "/OLD";
    struct {
        std::vector<PackEntry> entries;
        std::string input;
        int status;
        std::string err;
        std::string out;
    } cases[] = {
        {{{"NEW", "data"}}, "", 5, "",
         "\xFE Unable to extract " + f.dest + "/NEW\r\n\xFE Error writing file '" + f.dest +
             "/NEW'\r\n"},
        {{{"OLD", "new"}}, "s", 5, question(old),
         "\xFE Unable to extract " + old + "\r\n\xFE Error writing file '" + old + "'\r\n"},
        {{{"OLD", "new"}}, "n", 0, question(old), "\xFE Tolvex: 1 file(s) processed.\r\n"},
        {{{"EMPTY", ""}, {"OLD", ""}}, "s", 0, question(old),
         "\xFE Unable to extract " + f.dest + "/EMPTY\r\n\xFE Unable to extract " + old +
             "\r\n\xFE Tolvex: 2 file(s) processed.\r\n"},
    };
    for (const auto& c : cases) {
        write_file(f.pack, make_pack("", "TESTER", c.entries));
        RunResult r = run_tolvex({f.pack, f.dest}, c.input);
        EXPECT_EQ(r.status, c.status) << c.entries[0].stored_name << " " << c.input;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, head(f.dest) + c.out);
        EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{"OLD"});
        EXPECT_EQ(read_file(old), "old");
    }
}

TEST(Pack, UnreadableOrFailingToRead) {
    std::string dir = scratch_dir();
    chmod(dir.c_str(), 0755);
    std::string readable = dir + "/readable.mox";
    std::string unreadable = dir + "/unreadable.mox";
    write_file(readable, make_pack("", "TESTER", {}));
    write_file(unreadable, make_pack("", "TESTER", {}));
    chmod(readable.c_str(), 0644);
    chmod(unreadable.c_str(), 0);
    // Root reads any file, so the program is run as nobody; the readable
    // pack shows that the mode alone refused the other.
    auto run = [](const std::string& path) {
        return geteuid() == 0 ? run_tolvex_as(65534, 65534, {path}) : run_tolvex({path});
    };
    RunResult ok = run(readable);
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, banner_text + packed_by + "\xFE Tolvex: 0 file(s) processed.\r\n");
    RunResult refused = run(unreadable);
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.out, banner_text + "\xFE Unable to open '" + unreadable + "'\r\n\r\n");

    // A pack that opens but whose reads fail (its own memory, at address 0)
    // is short of a header: not a pack.
    RunResult failing = run_tolvex({"/proc/self/mem"});
    EXPECT_EQ(failing.status, 6);
    EXPECT_EQ(failing.out, banner_text + "\xFE Unknown pack format\r\n\r\n");
}

TEST(Sizes, NearTheTopOfThirtyTwoBitsOnAShortPack) {
    // Counts must neither wrap nor turn negative: every byte there is
    // passed, the next entry's among them, and what is owed is reported.
    struct {
        uint32_t size;
        bool sound_name;
        const char* input;  // with an existing file when not empty
        int status;
        std::string tail;
    } cases[] = {
        {0xFFFFFFFFu, true, "n", 3,
         "\xFE Unexpected end of pack: DEST/HUGE has 148 of 4294967295 bytes\r\n"
         "\xFE Tolvex: 1 of 2 file(s) processed.\r\n"},
        {0x80000000u, true, "", 3,
         "\xFE Unexpected end of pack: DEST/HUGE has 148 of 2147483648 bytes\r\n"
         "\xFE Tolvex: 1 of 2 file(s) processed.\r\n"},
        {0x7FFFFFFFu, true, "s", 3,
         "\xFE Unexpected end of pack: DEST/HUGE has 148 of 2147483647 bytes\r\n"
         "\xFE Tolvex: 1 of 2 file(s) processed.\r\n"},
        // A rejected name moves past its data: far past the end, never back.
        {0xFFFFFFFFu, false, "", 0,
         "\xFE Bad filename 'HUGE'; skipping file...\r\n"
         "\xFE Tolvex: 1 of 2 file(s) processed.\r\n"},
        {0x80000000u, false, "", 0,
         "\xFE Bad filename 'HUGE'; skipping file...\r\n"
         "\xFE Tolvex: 1 of 2 file(s) processed.\r\n"},
    };
    for (const auto& c : cases) {
        Fixture f = pack_of({});
        std::string e = entry_bytes({"HUGE", "abc"});
        put_le32(e, 4, c.size);
        if (!c.sound_name)
            e[0] ^= 1;
        // The entry after it lies inside the data owed, so it must not come.
        write_file(f.pack, pack_header_bytes(2, 148, "TESTER") + e + entry_bytes({"AFTER", "a"}));
        if (*c.input)
            write_file(f.dest + "/HUGE", "old");
        RunResult r = run_tolvex({f.pack, f.dest}, c.input);
        std::string tail = c.tail;
        size_t at = tail.find("DEST");
        if (at != std::string::npos)
            tail.replace(at, 4, f.dest);
        EXPECT_EQ(r.status, c.status) << c.size;
        EXPECT_EQ(r.out, head(f.dest) + tail) << c.size;
        EXPECT_FALSE(path_exists(f.dest + "/AFTER"));
        // The next entry's bytes are decoded as this one's data.
        std::string passed = "abc" + nibble_swapped(entry_bytes({"AFTER", "a"}));
        if (!c.sound_name) {
            EXPECT_FALSE(path_exists(f.dest + "/HUGE"));
        } else {
            EXPECT_EQ(read_file(f.dest + "/HUGE"), std::string(c.input) == "n" ? "old" : passed);
        }
    }
}

TEST(Sizes, ABadNameOverTwoGigabytesIsPassedNeverMovedBack) {
    // One entry and its ten bytes, 302 in all: a move of 2^31 or more that
    // a 32-bit offset took for a negative one read the same header again
    // (for ever) or a phantom entry inside it.
    for (uint32_t size : {0xFFFFFF70u, 0xFFFFFFF0u, 0x80000000u}) {
        Fixture f = pack_of({});
        std::string e = entry_bytes({"HUGE", "0123456789"});
        put_le32(e, 4, size);
        e[0] ^= 1;
        write_file(f.pack, pack_header_bytes(1, 148, "TESTER") + e);
        ASSERT_EQ(read_file(f.pack).size(), 302u);
        // Under a file-size limit, so that a run that loops can't fill the
        // disk with its messages before it is ended.
        RunResult r = run_tolvex_limited({f.pack, f.dest}, 1 << 20);
        EXPECT_EQ(r.status, 0) << size;
        EXPECT_EQ(r.out, head(f.dest) + "\xFE Bad filename 'HUGE'; skipping file...\r\n" +
                             "\xFE Tolvex: 1 file(s) processed.\r\n")
            << size;
        EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{});
    }
}

TEST(Sizes, PacksAndFilesOfTwoGigabytesOrMoreAreOpened) {
    // Sparse files, so no room is needed: a pack past 2 GiB whose rejected
    // entry is passed with one move over 2 GiB to the entry after it, and an
    // existing file past 2 GiB that the answer replaces.
    Fixture f = pack_of({});
    const uint32_t size = 0x80000000u + 20;
    std::string e = entry_bytes({"HUGE", ""});
    put_le32(e, 4, size);
    e[0] ^= 1;
    std::string front = pack_header_bytes(2, 148, "TESTER") + e;
    std::string after = entry_bytes({"OLD", "new"});
    int fd = open(f.pack.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(pwrite(fd, front.data(), front.size(), 0), static_cast<ssize_t>(front.size()));
    const off_t after_at = static_cast<off_t>(front.size()) + size;
    ASSERT_EQ(pwrite(fd, after.data(), after.size(), after_at), static_cast<ssize_t>(after.size()));
    close(fd);
    std::string old = f.dest + "/OLD";
    fd = open(old.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(ftruncate(fd, off_t{3} << 30), 0);
    close(fd);

    RunResult r = run_tolvex({f.pack, f.dest}, "s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, head(f.dest) + "\xFE Bad filename 'HUGE'; skipping file...\r\n" +
                         "\xFE Tolvex: 2 file(s) processed.\r\n");
    EXPECT_EQ(r.err, question(old));
    EXPECT_EQ(read_file(old), "new");
}

// A directory on a tmpfs with room for the output, or why there is none.
std::string tmpfs_with_room(const std::string& dir, unsigned long long bytes) {
    std::string why = mount_tmpfs(dir, "size=" + std::to_string(bytes / 1048576 + 64) + "m");
    if (why.empty())
        return "";
    return "an entry over 2 GiB is written to a tmpfs of the test's own, and " + why;
}

TEST(Sizes, AnEntryOverTwoGigabytesIsExtractedWhole) {
    // The pack is sparse: zeros, which decode to zeros, with marks at the
    // block and 2 GiB edges and at the end. An entry follows, so the stream
    // must stand exactly after the data.
    for (uint32_t size : {0x80000000u + 16001u, 0xFFFFFFFFu}) {
        Fixture f = pack_of({});
        std::string why = tmpfs_with_room(f.dir, size);
        if (!why.empty())
            GTEST_SKIP() << why;
        Unmount u{f.dir};
        std::string pack = f.dir + "/big.mox";
        std::string dest = f.dir + "/out";
        ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
        std::string head_bytes = pack_header_bytes(2, 148, "TESTER") + entry_bytes({"BIG", ""});
        put_le32(head_bytes, 148 + 4, size);
        std::string after = entry_bytes({"AFTER", "after"});
        const off_t data_at = static_cast<off_t>(head_bytes.size());
        const uint32_t marks[] = {0, 15999, 16000, 0x7FFFFFFFu, 0x80000000u, size - 1};
        int fd = open(pack.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(pwrite(fd, head_bytes.data(), head_bytes.size(), 0),
                  static_cast<ssize_t>(head_bytes.size()));
        for (size_t i = 0; i < std::size(marks); i++) {
            std::string stored = nibble_swapped(std::string(1, static_cast<char>(0xA1 + i)));
            ASSERT_EQ(pwrite(fd, stored.data(), 1, data_at + marks[i]), 1);
        }
        ASSERT_EQ(pwrite(fd, after.data(), after.size(), data_at + size),
                  static_cast<ssize_t>(after.size()));
        close(fd);

        RunResult r = run_tolvex({pack, dest});
        EXPECT_EQ(r.status, 0) << size;
        EXPECT_EQ(r.out, head(dest) + "\xFE Tolvex: 2 file(s) processed.\r\n") << size;
        EXPECT_EQ(read_file(dest + "/AFTER"), "after");
        std::string out = dest + "/BIG";
        EXPECT_EQ(static_cast<unsigned long long>(size_of(out)), size);
        int in = open(out.c_str(), O_RDONLY);
        ASSERT_GE(in, 0);
        for (size_t i = 0; i < std::size(marks); i++) {
            unsigned char b = 0xEE;
            ASSERT_EQ(pread(in, &b, 1, marks[i]), 1);
            EXPECT_EQ(b, 0xA1 + i) << "at " << marks[i];
        }
        for (uint32_t z : {1u, 15998u, 16001u, 0x7FFFFFFEu, 0x80000001u, size - 2}) {
            unsigned char b = 0xEE;
            ASSERT_EQ(pread(in, &b, 1, z), 1);
            EXPECT_EQ(b, 0) << "at " << z;
        }
        close(in);
        unlink(out.c_str());
        unlink(pack.c_str());
    }
}

TEST(Names, EveryByteFromOneUpStaysInsideAndNeverReachesTheTerminalRaw) {
    // Each byte in a name of its own, and runs of them in long names. The
    // two separators cut theirs to the same base name, so one question.
    std::vector<PackEntry> entries;
    for (int b = 1; b <= 255; b++)
        entries.push_back({std::string("N") + static_cast<char>(b) + "X", "byte " + std::to_string(b)});
    for (int first : {1, 65, 129, 193}) {
        std::string run;
        for (int b = first; b < first + 64 && b <= 255; b++)
            run += static_cast<char>(b);
        entries.push_back({run, "run " + std::to_string(first)});
    }
    Fixture f = pack_of(entries);

    PtyRun r = pty_start({f.pack, f.dest}, "");
    ASSERT_TRUE(pty_wait_for(r, "Desea sobreescribirlo? (s/n) ")) << r.seen;
    pty_type(r, "n");
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_NE(r.seen.find("Tolvex: 259 file(s) processed."), std::string::npos);

    // Nothing outside the destination; in it, one plain file for each name
    // but the declined one, holding that entry's data.
    EXPECT_EQ(list_dir(f.dir), (std::vector<std::string>{"out", "test.mox"}));
    std::vector<std::string> contents;
    for (const std::string& n : list_dir(f.dest)) {
        struct stat st;
        ASSERT_EQ(lstat((f.dest + "/" + n).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << n;
        contents.push_back(read_file(f.dest + "/" + n));
    }
    std::vector<std::string> want;
    for (const PackEntry& e : entries)
        if (e.data != "byte 92")  // N\X, the second to cut to X
            want.push_back(e.data);
    std::sort(contents.begin(), contents.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(contents, want);

    // The screen gets UTF-8 and no control but the few the channels act on.
    const std::string& s = r.seen;
    for (size_t i = 0; i < s.size(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0x1B) {
            EXPECT_EQ(s.substr(i, 2), "\x1b" "D") << "escape sequence at " << i;
        } else if (c < 0x20 || c == 0x7F) {
            EXPECT_TRUE(c == 7 || c == 8 || c == 9 || c == 10 || c == 13)
                << "control " << int(c) << " at " << i;
        } else if (c >= 0x80) {
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            ASSERT_NE(len, 0u) << "not UTF-8 at " << i;
            ASSERT_LE(i + len, s.size());
            unsigned cp = c & (0xFF >> (len + 1));
            for (size_t k = 1; k < len; k++) {
                unsigned char cont = static_cast<unsigned char>(s[i + k]);
                ASSERT_EQ(cont & 0xC0, 0x80) << "not UTF-8 at " << i;
                cp = cp << 6 | (cont & 0x3F);
            }
            EXPECT_FALSE(cp >= 0x80 && cp < 0xA0) << "C1 control at " << i;
            i += len - 1;
        }
    }
}

TEST(Signal, AtTheQuestionWhatWasShownIsKeptAndTheModePutBack) {
    // Standard output redirected holds its text in a buffer: a signal at
    // the question must not lose it.
    for (int sig : {SIGTERM, SIGHUP}) {
        Fixture f = pack_of({{"A.TXT", "new"}});
        write_file(f.dest + "/A.TXT", "old");
        std::string log = f.dir + "/log";
        PtyRun r = pty_start({f.pack, f.dest}, "", log);
        struct termios before;
        tcgetattr(r.slave, &before);
        ASSERT_TRUE(pty_wait_for(r, "Desea sobreescribirlo? (s/n) "));
        usleep(100000);
        kill(r.pid, sig);
        EXPECT_EQ(pty_finish(r), 128 + sig);
        struct termios after;
        tcgetattr(r.slave, &after);
        EXPECT_EQ(after.c_lflag, before.c_lflag) << sig;
        EXPECT_EQ(after.c_iflag, before.c_iflag) << sig;
        EXPECT_EQ(read_file(log), head(f.dest)) << sig;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old");
    }
}

// ---- Making a pack: an interrupted run and a full disk leave no half pack
// under its name and no temporary file beside it; a pack that was there
// stays as it was.

// Runs tolvex in dir with the preloaded library that raises sig at the
// close of the file whose real path is real, after skip closes of it.
[[maybe_unused]] static RunResult run_ended_at_close(const std::vector<std::string>& args,
                                                     const std::string& dir, const char* real,
                                                     int sig, int skip) {
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asan_before = asan != nullptr ? asan : "";
    setenv("ASAN_OPTIONS", (asan_before + ":verify_asan_link_order=0").c_str(), 1);
    setenv("LD_PRELOAD", ENDING_PRELOAD, 1);
    setenv("END_AT_CLOSE", real, 1);
    setenv("END_SIGNAL", std::to_string(sig).c_str(), 1);
    setenv("END_SKIP", std::to_string(skip).c_str(), 1);
    RunResult r = run_tolvex(args, "", dir);
    unsetenv("LD_PRELOAD");
    unsetenv("END_AT_CLOSE");
    unsetenv("END_SIGNAL");
    unsetenv("END_SKIP");
    if (asan != nullptr)
        setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
    else
        unsetenv("ASAN_OPTIONS");
    return r;
}

// The signal is raised from a preloaded close(), which node's closes of
// the files it reads don't reach, so under Node.js it never comes (the
// program for Node.js takes it at the next file or block all the same).
NATIVE_ONLY_TEST(MakeInterrupted, NoHalfPackAndNoTemporaryFileAreLeft) {
#ifdef TOLVEX_STATIC_PROGRAM
    GTEST_SKIP() << "a static program takes no preloaded library, which raises the signal";
#endif
    for (int sig : {SIGINT, SIGTERM}) {
        for (bool replacing : {false, true}) {
            std::string dir = scratch_dir();
            write_file(dir + "/A", pattern(300000));
            write_file(dir + "/B", "b");
            write_file(dir + "/C", "c");
            if (replacing)
                write_file(dir + "/new.mox", "the pack before");
            char real[PATH_MAX];
            ASSERT_NE(realpath((dir + "/B").c_str(), real), nullptr);
            // The signal comes as B is closed after its copy (the first
            // close is the look before anything is written): A and B are
            // in the temporary file, C not yet.
            RunResult r = run_ended_at_close(
                {replacing ? "-co" : "-c", "new.mox", "A", "B", "C"}, dir, real, sig, 1);
            EXPECT_EQ(r.status, 128 + sig) << r.out;
            EXPECT_NE(r.out.find("\xFE Packed                              A"), std::string::npos)
                << "the signal came while the pack was written: " << r.out;
            std::vector<std::string> want = {"A", "B", "C"};
            if (replacing)
                want.push_back("new.mox");
            EXPECT_EQ(list_dir(dir), want) << sig;
            if (replacing) {
                EXPECT_EQ(read_file(dir + "/new.mox"), "the pack before");
            }
        }
    }
}

// The same for a pack made again from its listing.
NATIVE_ONLY_TEST(MakeInterrupted, FromAListingNoHalfPackAndNoTemporaryFileAreLeft) {
#ifdef TOLVEX_STATIC_PROGRAM
    GTEST_SKIP() << "a static program takes no preloaded library, which raises the signal";
#endif
    std::string dir = scratch_dir();
    write_file(dir + "/p.mox", make_pack("", "TESTER", {{"A", pattern(300000)}, {"B", "b"},
                                                        {"C", "c"}}));
    RunResult l = run_tolvex({"-l", "--json", "--exact", "p.mox"}, "", dir);
    write_file(dir + "/l.json", l.out);
    mkdir((dir + "/files").c_str(), 0755);
    run_tolvex({"p.mox", "files"}, "", dir);
    char real[PATH_MAX];
    ASSERT_NE(realpath((dir + "/files/B").c_str(), real), nullptr);
    // B is looked at without opening it: the close is its copy's.
    RunResult r = run_ended_at_close({"-c", "--from", "l.json", "new.mox", "files"}, dir, real,
                                     SIGTERM, 0);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out;
    EXPECT_NE(r.out.find("\xFE Packed                              A"), std::string::npos)
        << "the signal came while the pack was written: " << r.out;
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"files", "l.json", "p.mox"}));
}

TEST(MakeDiskFull, TheWriteFailsWithFiveAndLeavesNothing) {
    for (bool replacing : {false, true}) {
        std::string dir = scratch_dir();
        std::string out = dir + "/out";
        mkdir(out.c_str(), 0755);
        std::string why = mount_tmpfs(out, "size=1m");
        if (!why.empty())
            GTEST_SKIP() << "a full disk is made as a small tmpfs, and " << why;
        Unmount u{out};
        write_file(dir + "/small", "s");
        write_file(dir + "/big", pattern(3000000));
        if (replacing)
            write_file(out + "/new.mox", "the pack before");
        RunResult r = run_tolvex({replacing ? "-co" : "-c", "out/new.mox", "small", "big"}, "", dir);
        EXPECT_EQ(r.status, 5) << r.out;
        EXPECT_NE(r.out.find("\xFE Error writing file 'out/new.mox'\r\n"), std::string::npos)
            << r.out;
        EXPECT_EQ(list_dir(out), replacing ? std::vector<std::string>{"new.mox"}
                                               : std::vector<std::string>{});
        if (replacing) {
            EXPECT_EQ(read_file(out + "/new.mox"), "the pack before");
        }
    }
}

// The same for a pack made again from its listing: one entry's data from
// its file, the other's, whose name fails its checksum, from the listing.
TEST(MakeDiskFull, FromAListingTooTheWriteFailsAndLeavesNothing) {
    std::string dir = scratch_dir();
    std::string out = dir + "/out";
    mkdir(out.c_str(), 0755);
    std::string why = mount_tmpfs(out, "size=1m");
    if (!why.empty())
        GTEST_SKIP() << "a full disk is made as a small tmpfs, and " << why;
    Unmount u{out};
    // BAD's data fills the block of the writing past the disk's room.
    std::string p = make_pack("", "TESTER", {{"BIG", pattern(100000)}, {"BAD", pattern(3000000)}});
    p[148 + 144 + 100000] = static_cast<char>(p[148 + 144 + 100000] + 1);  // BAD's checksum
    write_file(dir + "/p.mox", p);
    RunResult l = run_tolvex({"-l", "--json", "--exact", "p.mox"}, "", dir);
    write_file(dir + "/l.json", l.out);
    mkdir((dir + "/files").c_str(), 0755);
    run_tolvex({"p.mox", "files"}, "", dir);
    RunResult r = run_tolvex({"-c", "--from", "l.json", "out/new.mox", "files"}, "", dir);
    EXPECT_EQ(r.status, 5) << r.out;
    EXPECT_NE(r.out.find("\xFE Error writing file 'out/new.mox'\r\n"), std::string::npos) << r.out;
    EXPECT_EQ(list_dir(out), std::vector<std::string>{});
}

}  // namespace
