// The run as a whole: arguments, opening the pack, its header and comment,
// the totals line and the exit status.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "packwriter.h"
#include "support.h"

static std::string pack_in(const std::string& dir, const std::string& bytes) {
    std::string path = dir + "/test.mox";
    write_file(path, bytes);
    return path;
}

TEST(Arguments, NoArgumentsShowsTheUsageAndEndsWithOne) {
    RunResult r = run_tolvex({});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, banner_text + "Usage: Tolvex <MOXNAME>\r\n\r\n");
    EXPECT_EQ(r.err, "");
}

TEST(Arguments, APackThatCannotBeOpenedEndsWithTwo) {
    std::string dir = scratch_dir();
    std::string unreadable = pack_in(dir, make_pack("", "TESTER", {}));
    chmod(unreadable.c_str(), 0);
    bool root_reads_anyway = geteuid() == 0;
    for (std::string path : {dir + "/missing.mox", dir}) {
        RunResult r = run_tolvex({path});
        EXPECT_EQ(r.status, 2) << path;
        EXPECT_EQ(r.out, banner_text + "\xFE Unable to open '" + path + "'\r\n\r\n");
    }
    if (!root_reads_anyway) {
        EXPECT_EQ(run_tolvex({unreadable}).status, 2);
    }
}

TEST(Arguments, LongPackPathsAreUsedWhole) {
    std::string dir = scratch_dir();
    std::string sub = dir + "/" + std::string(60, 'd');
    mkdir(sub.c_str(), 0755);
    std::string path = sub + "/" + std::string(40, 'p') + ".mox";
    write_file(path, make_pack("", "TESTER", {}));
    ASSERT_GT(path.size(), 90u);
    RunResult r = run_tolvex({path});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Tolvex: 0 file(s) processed.\r\n");
}

TEST(Arguments, DestinationGetsOneClosingSlash) {
    std::string dir = scratch_dir();
    std::string pack = pack_in(dir, make_pack("", "TESTER", {{"A.TXT", "a"}}));
    mkdir((dir + "/out").c_str(), 0755);
    for (std::string dest : {dir + "/out", dir + "/out/"}) {
        RunResult r = run_tolvex({pack, dest, "ignored", "too"});
        std::string shown = dest.back() == '/' ? dest : dest + sep;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to " + shown + "\r\n" +
                             "\xFE Tolvex: 1 file(s) processed.\r\n");
        EXPECT_EQ(read_file(dir + "/out/A.TXT"), "a");
        unlink((dir + "/out/A.TXT").c_str());
    }
}

TEST(Arguments, EmptyDestinationMeansTheCurrentDirectory) {
    std::string dir = scratch_dir();
    std::string pack = pack_in(dir, make_pack("", "TESTER", {{"A.TXT", "a"}}));
    RunResult r = run_tolvex({pack, ""}, "", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Tolvex: 1 file(s) processed.\r\n");
    EXPECT_EQ(read_file(dir + "/A.TXT"), "a");
}

TEST(Signature, AnythingButTheSignatureIsRefusedWithSix) {
    std::string good = make_pack("COMMENT", "TESTER", {});
    std::string sixth = good;
    sixth[7] = 'x';
    std::string first = good;
    first[2] = '+';
    for (const std::string& bytes : {std::string(), std::string("--0--"), sixth, first,
                                     std::string(148, '\0')}) {
        std::string dir = scratch_dir();
        RunResult r = run_tolvex({pack_in(dir, bytes)});
        EXPECT_EQ(r.status, 6);
        EXPECT_EQ(r.out, banner_text + "\xFE Unknown pack format\r\n\r\n");
    }
}

TEST(Comment, ShownDecodedWithLineFeedsAsLineEnds) {
    std::string dir = scratch_dir();
    // Stored 0xA0 is a line feed, 0x14 the letter A; CR LF in the comment
    // goes out as CR CR LF, as the channel's rule says.
    std::string comment = std::string("A\nB\r\nC\x1b[31m\xFE");
    RunResult r = run_tolvex({pack_in(dir, make_pack(comment, "TESTER", {}))});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + "A\r\nB\r\r\nC\x1b[31m\xFE" + packed_by +
                         "\xFE Tolvex: 0 file(s) processed.\r\n");
    EXPECT_EQ(nibble_swapped("A\n"), "\x14\xA0");
}

TEST(Comment, LengthComesFromTheFirstEntryOffsetUpToTheLimit) {
    std::string body(50100, 'c');
    struct { uint32_t offset; size_t shown; } cases[] = {
        {148, 0}, {148 + 49999, 49999}, {148 + 50000, 50000}, {148 + 50100, 50000},
    };
    for (auto c : cases) {
        std::string dir = scratch_dir();
        // Bytes beyond the comment are too few for an entry header.
        std::string pack = pack_header_bytes(0, c.offset, "TESTER") +
                           nibble_swapped(c.offset == 148 ? "" : body);
        RunResult r = run_tolvex({pack_in(dir, pack)});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, banner_text + std::string(c.shown, 'c') + packed_by +
                             "\xFE Tolvex: 0 file(s) processed.\r\n")
            << c.offset;
    }
}

TEST(Comment, EntryReadingStartsRightAfterTheCommentShown) {
    // Past the limit the rest of the comment is read as entries; here it
    // holds one whole entry.
    std::string dir = scratch_dir();
    std::string comment = nibble_swapped(std::string(50000, 'c'));
    std::string pack = pack_header_bytes(1, 148 + 60000, "TESTER") + comment +
                       entry_bytes({"IN.TXT", "inside"});
    RunResult r = run_tolvex({pack_in(dir, pack), dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/IN.TXT"), "inside");
}

TEST(Comment, OffsetBelowTheHeaderMeansNoComment) {
    std::string dir = scratch_dir();
    std::string pack = pack_header_bytes(1, 100, "TESTER") + entry_bytes({"A.TXT", "abc"});
    RunResult r = run_tolvex({pack_in(dir, pack), dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to " + dir + sep + "\r\n" +
                         "\xFE Tolvex: 1 file(s) processed.\r\n");
    EXPECT_EQ(read_file(dir + "/A.TXT"), "abc");
}

TEST(Comment, APackEndingInsideItsCommentShowsOnlyWhatIsThere) {
    std::string dir = scratch_dir();
    std::string pack = pack_header_bytes(2, 148 + 1000, "TESTER") + nibble_swapped("short");
    RunResult r = run_tolvex({pack_in(dir, pack)});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + "short" + packed_by +
                         "\xFE Tolvex: 0 of 2 file(s) processed.\r\n");
}

TEST(PackerName, FiftyBytesWithoutNulAreShownWhole) {
    std::string dir = scratch_dir();
    std::string name(50, 'N');
    std::string pack = pack_header_bytes(0, 148, name);
    pack[145] = nibble_swapped("X")[0];  // the byte after the field is not part of it
    RunResult r = run_tolvex({pack_in(dir, pack)});
    EXPECT_EQ(r.out, banner_text + "\xFE File packed by " + name + "\r\n" +
                         "\xFE Tolvex: 0 file(s) processed.\r\n");
}

TEST(Totals, CountsEveryEntryWhoseHeaderWasRead) {
    std::string dir = scratch_dir();
    std::string bad = entry_bytes({"BAD.TXT", "xyz"});
    bad[0] ^= 1;
    std::string three = pack_header_bytes(3, 148, "TESTER") + entry_bytes({"A", "1"}) + bad +
                        entry_bytes({"C", "3"});
    RunResult r = run_tolvex({pack_in(dir, three), dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to " + dir + sep + "\r\n" +
                         "\xFE Bad filename 'BAD.TXT'; skipping file...\r\n" +
                         "\xFE Tolvex: 3 file(s) processed.\r\n");
    EXPECT_EQ(read_file(dir + "/C"), "3");
    EXPECT_FALSE(path_exists(dir + "/BAD.TXT"));

    struct { uint16_t count; std::string totals; } empty[] = {
        {0, "\xFE Tolvex: 0 file(s) processed.\r\n"},
        {2, "\xFE Tolvex: 0 of 2 file(s) processed.\r\n"},
    };
    for (auto c : empty) {
        std::string d = scratch_dir();
        // A few trailing bytes are no entry header.
        RunResult e = run_tolvex({pack_in(d, pack_header_bytes(c.count, 148, "TESTER") + "xx")});
        EXPECT_EQ(e.status, 0);
        EXPECT_EQ(e.out, banner_text + packed_by + c.totals);
    }
}

TEST(Totals, MoreEntriesThanTheHeaderSays) {
    std::string dir = scratch_dir();
    std::string pack = pack_header_bytes(1, 148, "TESTER") + entry_bytes({"A", "1"}) +
                       entry_bytes({"B", "2"});
    RunResult r = run_tolvex({pack_in(dir, pack), dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("\xFE Tolvex: 2 of 1 file(s) processed.\r\n"), std::string::npos);
}

TEST(SamplePack, ShippedPackIsWhatThePackWriterMakes) {
    std::string dir = scratch_dir();
    std::string s = SOURCE_DIR "/sample/";
    std::string cmd = command_of(MKPACK_BIN) + " " + dir + "/sample.mox -c " + s +
                      "files/comment.txt -p 'mkpack 1.0' README.TXT=" + s +
                      "files/README.TXT 'DOCS\\MANUAL.TXT=" + s + "files/DOCS/MANUAL.TXT' " +
                      "PALETTE.BIN=" + s + "files/PALETTE.BIN";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(read_file(dir + "/sample.mox"), read_file(s + "sample.mox"));

    RunResult r = run_tolvex({s + "sample.mox", dir});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"MANUAL.TXT", "PALETTE.BIN", "README.TXT",
                                                        "sample.mox"}));
    EXPECT_EQ(read_file(dir + "/MANUAL.TXT"), read_file(s + "files/DOCS/MANUAL.TXT"));
    EXPECT_EQ(read_file(dir + "/PALETTE.BIN"), read_file(s + "files/PALETTE.BIN"));
}

TEST(SamplePack, MkpackRefusesACommentTheFormatHasNoRoomFor) {
    // Up to the limit the comment is shown whole and the entry after it
    // comes; one byte more, and no pack is written at all.
    for (size_t size : {size_t{50000}, size_t{50001}}) {
        std::string dir = scratch_dir();
        write_file(dir + "/comment", std::string(size, 'c'));
        write_file(dir + "/data", "data");
        std::string cmd = command_of(MKPACK_BIN) + " " + dir + "/p.mox -c " + dir +
                          "/comment -p TESTER A=" + dir + "/data 2>" + dir + "/err";
        int status = system(cmd.c_str());
        if (size == 50000) {
            ASSERT_EQ(status, 0);
            RunResult r = run_tolvex({dir + "/p.mox", dir + "/"});
            EXPECT_EQ(r.out, banner_text + std::string(size, 'c') + packed_by +
                                 "\xFE Extracting to " + dir + "/\r\n" +
                                 "\xFE Tolvex: 1 file(s) processed.\r\n");
            EXPECT_EQ(read_file(dir + "/A"), "data");
        } else {
            EXPECT_NE(status, 0);
            EXPECT_FALSE(path_exists(dir + "/p.mox"));
            EXPECT_EQ(read_file(dir + "/err"), "mkpack: " + dir +
                                                   "/comment: a comment holds at most 50000 "
                                                   "bytes, this one 50001\n");
        }
    }
}
