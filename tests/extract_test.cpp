// Extracting entries: names, the overwrite question answered from standard
// input, the data, and the ways an entry can fail.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

static std::string head(const Fixture& f) {
    return banner_text + packed_by + "\xFE Extracting to " + f.dest + sep + "\r\n";
}

static std::string all_bytes(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; i++)
        s[i] = static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

TEST(Extract, DataIsDecodedByteExactAcrossBlockEdges) {
    std::vector<PackEntry> entries = {
        {"EMPTY", ""}, {"ONE", "x"}, {"BLOCK", all_bytes(16000)}, {"BLOCK1", all_bytes(16001)},
        {"BIG", all_bytes(100000)},
    };
    Fixture f = pack_of(entries);
    RunResult r = run_tolvex({f.pack, f.dest});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, head(f) + "\xFE Tolvex: 5 file(s) processed.\r\n");
    EXPECT_EQ(r.err, "");
    for (const PackEntry& e : entries) {
        EXPECT_TRUE(path_exists(f.dest + "/" + e.stored_name)) << e.stored_name;
        EXPECT_EQ(read_file(f.dest + "/" + e.stored_name), e.data) << e.stored_name;
    }
}

// The Windows build also cuts at the colon (tests/wine).
LINUX_ONLY_TEST(Extract, OnlyTheBaseNameIsUsedSoNothingLandsOutsideTheDestination) {
    Fixture f = pack_of({{"DOCS\\README.TXT", "1"}, {"..\\..\\UP.TXT", "2"}, {"../../UP2", "3"},
                         {"/tmp/ABS", "4"}, {"C:DRIVE.TXT", "5"}});
    RunResult r = run_tolvex({f.pack, f.dest});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(list_dir(f.dest),
              (std::vector<std::string>{"ABS", "C:DRIVE.TXT", "README.TXT", "UP.TXT", "UP2"}));
    EXPECT_EQ(list_dir(f.dir), (std::vector<std::string>{"out", "test.mox"}));
    EXPECT_EQ(read_file(f.dest + "/README.TXT"), "1");
}

TEST(Extract, WithoutDestinationFilesGoToTheCurrentDirectory) {
    Fixture f = pack_of({{"DOCS\\README.TXT", "text"}});
    RunResult r = run_tolvex({f.pack}, "", f.dest);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(f.dest + "/README.TXT"), "text");
}

TEST(Extract, UnusableBaseNamesFailLikeAFailedCreation) {
    for (std::string name : {"DOCS\\", "..", "X\\.", ""}) {
        // With no data the entry ends with its result line and the run goes on.
        Fixture f = pack_of({{name, ""}, {"NEXT", "n"}});
        RunResult r = run_tolvex({f.pack, f.dest});
        std::string base = name == "X\\." ? "." : name == "DOCS\\" ? "" : name;
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.out, head(f) + "\xFE Unable to extract " + f.dest + sep + base + "\r\n" +
                             "\xFE Tolvex: 2 file(s) processed.\r\n");
        EXPECT_EQ(r.err, "") << "no question for a name that can't be written";
        EXPECT_EQ(read_file(f.dest + "/NEXT"), "n");

        // With data it ends the run at its first block.
        Fixture g = pack_of({{name, "data"}, {"NEXT", "n"}});
        RunResult w = run_tolvex({g.pack, g.dest});
        EXPECT_EQ(w.status, 5);
        EXPECT_EQ(w.out, head(g) + "\xFE Unable to extract " + g.dest + sep + base + "\r\n" +
                             "\xFE Error writing file '" + g.dest + sep + base + "'\r\n");
        EXPECT_FALSE(path_exists(g.dest + "/NEXT"));
    }
}

TEST(Question, AnswersFromInputDecideEachExistingFile) {
    struct {
        std::string input;
        bool replaced;
    } cases[] = {
        {"s", true}, {"S", true}, {"n", false}, {"N", false},
        {"x\x03\x1b[A?S", true},  // other keys, Ctrl-C included, leave it open
        {"yq\rN", false}, {"", false},  // end of input answers no
        {"zzz", false},
    };
    for (auto c : cases) {
        Fixture f = pack_of({{"A.TXT", "new"}});
        write_file(f.dest + "/A.TXT", "old");
        RunResult r = run_tolvex({f.pack, f.dest}, c.input);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, question(f.dest + sep + "A.TXT")) << c.input;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), c.replaced ? "new" : "old") << c.input;
        EXPECT_EQ(r.out, head(f) + "\xFE Tolvex: 1 file(s) processed.\r\n");
    }
}

TEST(Question, EachAnswerIsOneKeySoOneInputAnswersInTurn) {
    Fixture f = pack_of({{"A", "1"}, {"B", "2"}, {"C", "3"}});
    for (const char* n : {"A", "B", "C"})
        write_file(f.dest + "/" + n, "old");
    RunResult r = run_tolvex({f.pack, f.dest}, "snS");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(f.dest + "/A"), "1");
    EXPECT_EQ(read_file(f.dest + "/B"), "old");
    EXPECT_EQ(read_file(f.dest + "/C"), "3");
}

TEST(Question, SameBaseNameTwiceAsksForTheSecond) {
    Fixture f = pack_of({{"ONE\\SAME.TXT", "first"}, {"TWO\\SAME.TXT", "second"}});
    RunResult r = run_tolvex({f.pack, f.dest}, "n");
    EXPECT_EQ(r.err, question(f.dest + sep + "SAME.TXT"));
    EXPECT_EQ(read_file(f.dest + "/SAME.TXT"), "first");
}

LINUX_ONLY_TEST(Question, ADirectoryOrADanglingLinkExistsToo) {
    Fixture f = pack_of({{"SUB", "x"}, {"LINK", "y"}});
    mkdir((f.dest + "/SUB").c_str(), 0755);
    ASSERT_EQ(symlink((f.dir + "/nowhere").c_str(), (f.dest + "/LINK").c_str()), 0);
    RunResult r = run_tolvex({f.pack, f.dest}, "nn");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, question(f.dest + "/SUB") + question(f.dest + "/LINK"));
    EXPECT_FALSE(path_exists(f.dir + "/nowhere"));
}

TEST(Question, AnsweringYesForADirectoryFailsTheCreation) {
    Fixture f = pack_of({{"SUB", "x"}});
    mkdir((f.dest + "/SUB").c_str(), 0755);
    RunResult r = run_tolvex({f.pack, f.dest}, "s");
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, head(f) + "\xFE Unable to extract " + f.dest + sep + "SUB\r\n" +
                         "\xFE Error writing file '" + f.dest + sep + "SUB'\r\n");
}

LINUX_ONLY_TEST(Links, ALinkIsReplacedNeverWrittenThrough) {
    Fixture f = pack_of({{"LINK", "new"}, {"DANGLING", "new2"}});
    write_file(f.dir + "/target", "keep");
    ASSERT_EQ(symlink((f.dir + "/target").c_str(), (f.dest + "/LINK").c_str()), 0);
    ASSERT_EQ(symlink((f.dir + "/nowhere").c_str(), (f.dest + "/DANGLING").c_str()), 0);
    RunResult r = run_tolvex({f.pack, f.dest}, "ss");
    EXPECT_EQ(r.status, 0);
    struct stat st;
    ASSERT_EQ(lstat((f.dest + "/LINK").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(read_file(f.dest + "/LINK"), "new");
    EXPECT_EQ(read_file(f.dest + "/DANGLING"), "new2");
    EXPECT_EQ(read_file(f.dir + "/target"), "keep");
    EXPECT_FALSE(path_exists(f.dir + "/nowhere"));
}

TEST(Links, ThePackItselfIsNeverOpenedForWriting) {
    // The destination holds the pack under the entry's name, as a hard link
    // and as the pack itself.
    Fixture f = pack_of({{"HARD.MOX", "data"}, {"test.mox", "more"}});
    std::string before = read_file(f.pack);
    ASSERT_EQ(link(f.pack.c_str(), (f.dest + "/HARD.MOX").c_str()), 0);
    for (const std::string& dest : {f.dest, f.dir}) {
        RunResult r = run_tolvex({f.pack, dest}, "ss");
        EXPECT_EQ(r.status, 0);
        std::string self = dest + sep + (dest == f.dest ? "HARD.MOX" : "test.mox");
        EXPECT_NE(r.out.find("\xFE Unable to extract " + self + "\r\n"), std::string::npos);
        EXPECT_NE(r.err.find(question(self)), std::string::npos);
        EXPECT_EQ(read_file(f.pack), before);
    }
}

TEST(Checksum, ABadNameIsPassedOverAndTheNextEntryStillComes) {
    std::string bad = entry_bytes({"EVIL.TXT", "payload"});
    bad[1] = 1;  // upper bits of the checksum
    Fixture f = pack_of({});
    write_file(f.pack, pack_header_bytes(2, 148, "TESTER") + bad + entry_bytes({"GOOD", "ok"}));
    RunResult r = run_tolvex({f.pack, f.dest});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, head(f) + "\xFE Bad filename 'EVIL.TXT'; skipping file...\r\n" +
                         "\xFE Tolvex: 2 file(s) processed.\r\n");
    EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{"GOOD"});
}

LINUX_ONLY_TEST(Checksum, ABadNameOnAPipeIsReadThroughNotTakenForHeaders) {
    std::string bad = entry_bytes({"EVIL", entry_bytes({"HIDDEN", "x"})});
    bad[0] ^= 1;
    Fixture f = pack_of({});
    write_file(f.pack, pack_header_bytes(2, 148, "TESTER") + bad + entry_bytes({"GOOD", "ok"}));
    std::string fifo = f.dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t writer = fork();
    if (writer == 0) {
        std::string bytes = read_file(f.pack);
        int fd = open(fifo.c_str(), O_WRONLY);
        if (write(fd, bytes.data(), bytes.size()) < 0)
            _exit(1);
        _exit(0);
    }
    RunResult r = run_tolvex({fifo, f.dest});
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{"GOOD"});
}

TEST(ShortPack, OnlyTheBytesThatArrivedAreWrittenAndTheRunEndsWithThree) {
    struct { size_t size; size_t present; } cases[] = {{10, 4}, {16001, 16000}, {40000, 20000},
                                                       {500, 0}};
    for (auto c : cases) {
        std::string data = all_bytes(c.size);
        Fixture f = pack_of({});
        std::string pack = make_pack("", "TESTER", {{"CUT.BIN", data}});
        pack.resize(148 + 144 + c.present);
        write_file(f.pack, pack);
        for (const char* answer : {"", "n"}) {
            if (*answer)
                write_file(f.dest + "/CUT.BIN", "old");
            RunResult r = run_tolvex({f.pack, f.dest}, answer);
            EXPECT_EQ(r.status, 3) << c.size;
            EXPECT_EQ(r.out, head(f) + "\xFE Unexpected end of pack: " + f.dest + sep + "CUT.BIN has " +
                                 std::to_string(c.present) + " of " + std::to_string(c.size) +
                                 " bytes\r\n\xFE Tolvex: 1 file(s) processed.\r\n");
            EXPECT_EQ(read_file(f.dest + "/CUT.BIN"), *answer ? "old" : data.substr(0, c.present));
        }
    }
}

TEST(ShortPack, SizeNearFourGigabytesOnAShortPack) {
    Fixture f = pack_of({});
    std::string e = entry_bytes({"HUGE", "abc"});
    put_le32(e, 4, 0xFFFFFFFF);
    write_file(f.pack, pack_header_bytes(1, 148, "TESTER") + e);
    RunResult r = run_tolvex({f.pack, f.dest});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.out.find("has 3 of 4294967295 bytes"), std::string::npos);
    EXPECT_EQ(read_file(f.dest + "/HUGE"), "abc");
}

LINUX_ONLY_TEST(WriteErrors, AFullDiskEndsTheRunWithFive) {
    // /dev/full takes the open and refuses every byte; a small entry is held
    // in the stream's buffer until the close, which must be checked.
    for (size_t size : {size_t{5}, size_t{40000}}) {
        Fixture f = pack_of({{"full", all_bytes(size)}, {"NEXT", "n"}});
        RunResult r = run_tolvex({f.pack, "/dev"}, "s");
        EXPECT_EQ(r.status, 5);
        EXPECT_EQ(r.err, question("/dev/full"));
        EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to /dev/\r\n" +
                             "\xFE Error writing file '/dev/full'\r\n");
    }
}

TEST(WriteErrors, ADestinationThatIsMissingOrReadOnly) {
    Fixture f = pack_of({{"A", "data"}});
    std::string missing = f.dir + "/missing";
    RunResult r = run_tolvex({f.pack, missing});
    EXPECT_EQ(r.status, 5);
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to " + missing + sep + "\r\n" +
                         "\xFE Unable to extract " + missing + sep + "A\r\n" +
                         "\xFE Error writing file '" + missing + sep + "A'\r\n");
    EXPECT_FALSE(path_exists(missing));
}
