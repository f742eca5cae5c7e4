// Many packs in one run, chosen entries, data to standard output and the
// JSON listing: what scripts and collections ask of the program.
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

#include "support.h"

namespace {

const std::string drawn_packed_by = square + " File packed by TESTER\r\n";

// A pack whose second entry's name fails its checksum and whose third is
// cut after 2 of its 4 bytes.
std::string damaged_pack() {
    std::string pack = make_pack("", "TESTER", {{"GOOD", "xy"}, {"BAD", "b"}, {"CUT", "wxyz"}});
    pack[148 + 144 + 2]++;  // the second header's checksum
    pack.resize(pack.size() - 2);
    return pack;
}

}  // namespace

// Each pack as it is done alone, under a heading; a last line sums up; the
// status is the largest any pack gave.
TEST(ManyPacks, EachPackInTurnAndTheLargestStatus) {
    std::string dir = scratch_dir();
    write_file(dir + "/a.mox", make_pack("", "TESTER", {{"A.TXT", "hello"}}));
    write_file(dir + "/b.mox", damaged_pack());
    write_file(dir + "/c.mox", "not a pack at all");
    RunResult r = run_tolvex({"-t", "a.mox", "missing.mox", "b.mox", "c.mox"}, "", dir);
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out,
              banner_text + square + " Pack a.mox\r\n" + drawn_packed_by + square + " Tested " +
                  right30("A.TXT") + "    (5 bytes)\r\n" + square +
                  " Tolvex: 1 file(s) tested, 5 bytes.\r\n\r\n" + square + " Pack missing.mox\r\n" +
                  square + " Unable to open 'missing.mox'\r\n\r\n\r\n" + square + " Pack b.mox\r\n" +
                  drawn_packed_by + square + " Tested " + right30("GOOD") + "    (2 bytes)\r\n" +
                  square + " Bad filename 'BAD'; skipping file...\r\n" + square + " Tested " +
                  right30("CUT") + "    (2 bytes)\r\n" + square +
                  " Unexpected end of pack: CUT has 2 of 4 bytes\r\n" + square +
                  " Tolvex: 3 file(s) tested, 4 bytes.\r\n\r\n" + square + " Pack c.mox\r\n" +
                  square + " Unknown pack format\r\n\r\n\r\n" + square +
                  " Tolvex: 4 pack(s), 3 with a problem.\r\n");
    // One pack alone keeps the form it always had: no heading, no sum.
    RunResult one = run_tolvex({"-t", "a.mox"}, "", dir);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out.find("Pack a.mox"), std::string::npos) << one.out;
    EXPECT_EQ(one.out.find("pack(s)"), std::string::npos) << one.out;
}

// -d with several packs: each into its own folder.
TEST(ManyPacks, EachPackIntoItsFolder) {
    std::string dir = scratch_dir();
    write_file(dir + "/a.mox", make_pack("", "TESTER", {{"A.TXT", "a"}}));
    write_file(dir + "/b.mox", make_pack("", "TESTER", {{"A.TXT", "b"}}));
    RunResult r = run_tolvex({"-d", "a.mox", "b.mox"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(dir + "/a/A.TXT"), "a");
    EXPECT_EQ(read_file(dir + "/b/A.TXT"), "b");
    EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"a", "a.mox", "b", "b.mox"}));
}

// -p: the data of the chosen entries alone on standard output, bytes as
// they are (a DOS end of file, CR and LF among them); every message on
// standard error; nothing written to disk.
TEST(Print, TheDataAloneOnStandardOutput) {
    std::string data = std::string("\x00\x1A\r\n\xFF", 5);
    Fixture f = pack_of({{"A.BIN", data}, {"B.TXT", "bee"}}, "Hello\n");
    RunResult r = run_tolvex({"-p", "test.mox"}, "", f.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, data + "bee");
    EXPECT_EQ(r.err, banner_text + "Hello\r\n" + packed_by +
                         "\xFE Tolvex: 2 file(s) written out, 8 bytes.\r\n");
    RunResult one = run_tolvex({"-p", "-i", "b.txt", "test.mox"}, "", f.dir);
    EXPECT_EQ(one.status, 0);
    EXPECT_EQ(one.out, "bee");
    EXPECT_NE(one.err.find("\xFE Tolvex: 1 of 2 file(s) chosen and written out, 3 bytes.\r\n"),
              std::string::npos)
        << one.err;
    EXPECT_EQ(list_dir(f.dir), (std::vector<std::string>{"out", "test.mox"}));
    EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{});
}

// -p's statuses are -t's: what a damaged pack holds goes out, as far as it
// goes.
TEST(Print, ADamagedPackGivesWhatItHolds) {
    std::string dir = scratch_dir();
    write_file(dir + "/b.mox", damaged_pack());
    RunResult r = run_tolvex({"-p", "b.mox"}, "", dir);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "xywx");
    EXPECT_NE(r.err.find("Bad filename 'BAD'"), std::string::npos) << r.err;
}

// The listing as JSON: one object a line, every member, text of code page
// 437 as Unicode (a control byte as itself, escaped), a name's backslash
// kept, the file's name as this system makes it.
TEST(Json, EveryMemberOfAListAndATest) {
    std::string dir = scratch_dir();
    write_file(dir + "/a.mox",
               make_pack("Hi\r\n\x01\x82\"", "TESTER", {{"A.TXT", "hello"}, {"DOCS\\B.DOC", "bee"}}));
    std::string head =
        "{\"format\":\"tolvex-listing-1\",\"pack\":\"a.mox\","
        "\"comment\":\"Hi\\u000d\\u000a\\u0001\xC3\xA9\\\"\",\"packer\":\"TESTER\","
        "\"entry_count\":2,\"entries\":[";
    std::string a = "{\"name\":\"A.TXT\",\"size\":5,\"offset\":155,\"name_ok\":true,"
                    "\"file\":\"A.TXT\",\"complete\":true,";
    std::string b = "{\"name\":\"DOCS\\\\B.DOC\",\"size\":3,\"offset\":304,\"name_ok\":true,"
                    "\"file\":\"B.DOC\",\"complete\":true,";
    std::string tail = "],\"chosen\":2,\"status\":0,\"problem\":null}\n";

    RunResult l = run_tolvex({"-l", "--json", "a.mox"}, "", dir);
    EXPECT_EQ(l.status, 0);
    EXPECT_EQ(l.out, head + a + "\"problem\":null}," + b + "\"problem\":null}" + tail);
    RunResult t = run_tolvex({"-t", "--json", "a.mox"}, "", dir);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(t.out, head + a +
                         "\"sha256\":\"2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824\","
                         "\"problem\":null}," +
                         b +
                         "\"sha256\":\"62cb81b5904a262ffaeed02abef36bfc540b09f964b8b0b636662f77ffce6714\","
                         "\"problem\":null}" +
                         tail);
    // The messages are standard error's, as they would be shown.
    EXPECT_NE(t.err.find("File packed by TESTER"), std::string::npos) << t.err;
}

// A pack that fails, or fails part way, still ends its object, with its
// status and what went wrong.
TEST(Json, APackThatFailsEndsItsObject) {
    std::string dir = scratch_dir();
    write_file(dir + "/b.mox", damaged_pack());
    write_file(dir + "/c.mox", "not a pack at all");
    mkdir((dir + "/folder.mox").c_str(), 0755);
    RunResult r = run_tolvex({"-t", "--json", "-x", "GOOD", "b.mox", "c.mox", "folder.mox",
                              "missing.mox"},
                             "", dir);
    EXPECT_EQ(r.status, 6);
    std::string none = ",\"comment\":null,\"packer\":null,\"entry_count\":null,\"entries\":[],"
                       "\"chosen\":0,";
    EXPECT_EQ(r.out,
              "{\"format\":\"tolvex-listing-1\",\"pack\":\"b.mox\",\"comment\":\"\","
              "\"packer\":\"TESTER\",\"entry_count\":3,\"entries\":["
              "{\"name\":\"BAD\",\"size\":1,\"offset\":294,\"name_ok\":false,\"file\":null,"
              "\"complete\":true,\"problem\":\"bad filename\"},"
              "{\"name\":\"CUT\",\"size\":4,\"offset\":439,\"name_ok\":true,\"file\":\"CUT\","
              "\"complete\":false,"
              "\"sha256\":\"2eb0f31d74a9c43844d3dfd59208eabe5dd5d59cc84c565485f11af676f0e740\","
              "\"problem\":\"cut short\"}],"
              "\"chosen\":2,\"status\":3,\"problem\":\"cut short\"}\n"
              "{\"format\":\"tolvex-listing-1\",\"pack\":\"c.mox\"" + none +
                  "\"status\":6,\"problem\":\"not a pack\"}\n"
                  "{\"format\":\"tolvex-listing-1\",\"pack\":\"folder.mox\"" + none +
                  "\"status\":2,\"problem\":\"unable to open\"}\n"
                  "{\"format\":\"tolvex-listing-1\",\"pack\":\"missing.mox\"" + none +
                  "\"status\":2,\"problem\":\"unable to open\"}\n");
}

// Entries left out are passed over unsaid; a script can tell "nothing
// matched" by the status, 9, and the line that names the pattern.
TEST(Choose, LeftOutEntriesAndPatternsThatTakeNothing) {
    Fixture f = pack_of({{"README.TXT", "r"}, {"GAME.EXE", "g"}, {"DOCS\\MANUAL.TXT", "m"}});
    struct { std::vector<std::string> args; int status; std::string listed; } cases[] = {
        {{"-i", "*.txt"}, 0, "README.TXT DOCS\\MANUAL.TXT "},
        {{"-x", "*.TXT"}, 0, "GAME.EXE "},
        {{"-i*.TXT", "-x", "docs/*"}, 0, "README.TXT "},
        {{"-i", "GAME.EXE", "-i", "NONE.DAT"}, 9, "GAME.EXE "},
        {{"-x", "*"}, 9, ""},
    };
    for (auto& c : cases) {
        std::vector<std::string> args = {"-l"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("test.mox");
        RunResult r = run_tolvex(args, "", f.dir);
        EXPECT_EQ(r.status, c.status) << c.args[0] << " " << c.args[1];
        std::string listed;
        for (const char* name : {"README.TXT", "GAME.EXE", "DOCS\\MANUAL.TXT"})
            if (r.out.find(std::string("  ") + name + "\r\n") != std::string::npos ||
                r.out.find(std::string("  ") + name + " -> ") != std::string::npos)
                listed += std::string(name) + " ";
        EXPECT_EQ(listed, c.listed) << c.args[0] << " " << c.args[1];
    }
    RunResult none = run_tolvex({"-t", "-i", "NONE.DAT", "test.mox"}, "", f.dir);
    EXPECT_EQ(none.status, 9);
    EXPECT_NE(none.out.find(square + " Tolvex: 0 of 3 file(s) chosen and tested, 0 bytes.\r\n" +
                            square + " No entry matches -i NONE.DAT\r\n"),
              std::string::npos)
        << none.out;
    // The run's own form takes the patterns too; a file left out is not
    // written, nor asked about.
    write_file(f.dest + "/GAME.EXE", "old");
    RunResult run = run_tolvex({"-i", "*.TXT", "test.mox", "out"}, "", f.dir);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(read_file(f.dest + "/GAME.EXE"), "old");
    EXPECT_EQ(list_dir(f.dest), (std::vector<std::string>{"GAME.EXE", "MANUAL.TXT", "README.TXT"}));
}
