// -r, the run over a damaged pack: what each mode gives, says and ends
// with. The recovery's choices over many damages are recover_test.cpp's.
#include <gtest/gtest.h>

#include "packwriter.h"
#include "support.h"

namespace {

const std::vector<PackEntry> entries = {
    {"A.TXT", "first entry\n"}, {"B.TXT", std::string(700, 'b')}, {"C.TXT", std::string(300, 'c')}};
constexpr size_t a_at = 148;
constexpr size_t b_at = a_at + 144 + 12;
constexpr size_t c_at = b_at + 144 + 700;

// B's name damaged, and A's size made to run 500 bytes into C.
std::string damaged_pack() {
    std::string p = make_pack("", "TESTER", entries);
    p[b_at + 10] = 'X';
    return p;
}

std::string grown_pack() {
    std::string p = make_pack("", "TESTER", entries);
    put_le32(p, a_at + 4, 12 + 144 + 700 + 144 + 200);
    return p;
}

TEST(RecoverRun, ExtractionWritesWhatSurvivesAndSaysWhatWasPassedOver) {
    Fixture f = pack_of(entries);
    write_file(f.pack, damaged_pack());
    RunResult r = run_tolvex({"-r", f.pack, f.dest});
    EXPECT_EQ(r.status, 8) << r.out;
    EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to " + f.dest + sep + "\r\n" +
                         "\xFE Damaged: bytes " + std::to_string(b_at) + " to " +
                         std::to_string(c_at - 1) + " passed over\r\n" +
                         "\xFE Tolvex: 2 of 3 file(s) processed.\r\n");
    EXPECT_EQ(list_dir(f.dest), (std::vector<std::string>{"A.TXT", "C.TXT"}));
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), entries[0].data);
    EXPECT_EQ(read_file(f.dest + "/C.TXT"), entries[2].data);

    // Without -r, as ever: the bad name said, its data passed over by its size.
    Fixture plain = pack_of(entries);
    write_file(plain.pack, damaged_pack());
    RunResult p = run_tolvex({plain.pack, plain.dest});
    EXPECT_EQ(p.status, 0);
    EXPECT_NE(p.out.find("\xFE Bad filename 'X.TXT'; skipping file...\r\n"), std::string::npos);
}

TEST(RecoverRun, AnEntryCutByAWrongSizeIsWrittenAsFarAsItGoesAndMarked) {
    Fixture f = pack_of(entries);
    write_file(f.pack, grown_pack());
    RunResult x = run_tolvex({"-r", f.pack, f.dest});
    EXPECT_EQ(x.status, 8) << x.out;
    EXPECT_NE(x.out.find("\xFE Damaged: " + f.dest + sep + "A.TXT ends at 12 of its 1200 bytes, "
                         "where an entry begins\r\n"),
              std::string::npos)
        << x.out;
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), entries[0].data);
    EXPECT_EQ(read_file(f.dest + "/B.TXT"), entries[1].data);
    EXPECT_EQ(read_file(f.dest + "/C.TXT"), entries[2].data);

    RunResult l = run_tolvex({"-l", "-r", f.pack});
    EXPECT_EQ(l.status, 8);
    EXPECT_NE(l.out.find("        12  A.TXT  (incomplete)\r\n"), std::string::npos) << l.out;
    EXPECT_NE(l.out.find("       700  B.TXT\r\n"), std::string::npos) << l.out;

    RunResult j = run_tolvex({"-l", "-r", "--json", f.pack});
    EXPECT_EQ(j.status, 8);
    EXPECT_NE(j.out.find("\"name\":\"A.TXT\",\"size\":1200,\"offset\":148,\"name_ok\":true,"
                         "\"file\":\"A.TXT\",\"complete\":false,"
                         "\"problem\":\"damaged: cut at another entry\"}"),
              std::string::npos)
        << j.out;
    EXPECT_NE(j.out.find("],\"damaged\":[],\"chosen\":3,\"status\":8,"), std::string::npos) << j.out;

    RunResult p = run_tolvex({"-p", "-r", f.pack});
    EXPECT_EQ(p.status, 8);
    EXPECT_EQ(p.out, entries[0].data + entries[1].data + entries[2].data);
}

TEST(RecoverRun, TheJsonObjectListsTheRangesPassedOverBeforeChosen) {
    std::string dir = scratch_dir();
    write_file(dir + "/d.mox", damaged_pack());
    RunResult t = run_tolvex({"-t", "-r", "--json", "d.mox"}, "", dir);
    EXPECT_EQ(t.status, 8);
    EXPECT_NE(t.out.find("],\"damaged\":[[" + std::to_string(b_at) + "," +
                         std::to_string(c_at - 1) + "]],\"chosen\":2,\"status\":8,"),
              std::string::npos)
        << t.out;
    // A sound pack gives the same with -r as without, an empty list added.
    write_file(dir + "/s.mox", make_pack("", "TESTER", entries));
    RunResult plain = run_tolvex({"-t", "--json", "s.mox"}, "", dir);
    RunResult r = run_tolvex({"-t", "-r", "--json", "s.mox"}, "", dir);
    EXPECT_EQ(r.status, 0);
    std::string expected = plain.out;
    expected.insert(expected.find(",\"chosen\":"), ",\"damaged\":[]");
    EXPECT_EQ(r.out, expected);
    RunResult lines = run_tolvex({"-t", "-r", "s.mox"}, "", dir);
    EXPECT_EQ(lines.out, run_tolvex({"-t", "s.mox"}, "", dir).out);

    // Each pack of a run has its own ranges: none for one that can't be
    // opened after a damaged one; the run's status the largest.
    RunResult many = run_tolvex({"-t", "-r", "--json", "d.mox", "none.mox", "s.mox"}, "", dir);
    EXPECT_EQ(many.status, 8);
    EXPECT_NE(many.out.find("\"pack\":\"none.mox\",\"comment\":null,\"packer\":null,"
                            "\"entry_count\":null,\"entries\":[],\"damaged\":[],\"chosen\":0,"
                            "\"status\":2,"),
              std::string::npos)
        << many.out;
}

// A pack whose own signature is damaged, or whose first sector is lost:
// the entries behind the damage are found.
TEST(RecoverRun, APackHeaderDamagedOrLost) {
    std::string sig = make_pack("Hi\n", "TESTER", entries);
    sig[3] = 'X';
    Fixture f = pack_of(entries);
    write_file(f.pack, sig);
    RunResult r = run_tolvex({"-t", "-r", f.pack});
    EXPECT_EQ(r.status, 8);
    std::string begins = banner_text + square + " Damaged: bytes 2 to 7 passed over\r\nHi\r\n";
    EXPECT_EQ(r.out.substr(0, begins.size()), begins);
    EXPECT_NE(r.out.find("3 file(s) tested"), std::string::npos) << r.out;
    EXPECT_EQ(run_tolvex({"-t", f.pack}).status, 6);

    std::string lost = make_pack("", "TESTER", entries);
    lost.replace(0, 200, 200, '\0');  // the pack header and A's header
    write_file(f.pack, lost);
    r = run_tolvex({"-l", "-r", f.pack});
    EXPECT_EQ(r.status, 8);
    EXPECT_NE(r.out.find(square + " Damaged: bytes 0 to " + std::to_string(b_at - 1) +
                         " passed over\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("       700  B.TXT\r\n       300  C.TXT\r\n"), std::string::npos) << r.out;

    // The first entry's offset 300 bytes too far: the comment ends at A.
    std::string far = make_pack("Hi\n", "TESTER", entries);
    put_le32(far, 91, 148 + 3 + 300);
    write_file(f.pack, far);
    r = run_tolvex({"-l", "-r", f.pack});
    EXPECT_EQ(r.status, 8);
    EXPECT_NE(r.out.find("Hi\r\n" + square +
                         " Damaged: the comment ends at 3 of its 303 bytes, where an entry begins\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("        12  A.TXT\r\n       700  B.TXT\r\n"), std::string::npos) << r.out;
}

// Through a pipe, which can't be looked ahead in beyond what the buffer
// holds: the damaged header is passed over all the same, and with the
// pack header lost the entries behind it are found, the last one's size
// leading to the end that the pipe shows.
LINUX_ONLY_TEST(RecoverRun, APackThroughAPipe) {
    RunResult piped = run_tolvex_piped({"-t", "-r", "/dev/stdin"}, damaged_pack());
    EXPECT_EQ(piped.status, 8);
    EXPECT_NE(piped.out.find(square + " Damaged: bytes " + std::to_string(b_at) + " to " +
                             std::to_string(c_at - 1) + " passed over\r\n"),
              std::string::npos)
        << piped.out;
    std::string lost = make_pack("", "TESTER", entries);
    lost.replace(0, 200, 200, '\0');
    RunResult l = run_tolvex_piped({"-l", "-r", "/dev/stdin"}, lost);
    EXPECT_EQ(l.status, 8);
    EXPECT_NE(l.out.find(square + " Damaged: bytes 0 to " + std::to_string(b_at - 1) +
                         " passed over\r\n"),
              std::string::npos)
        << l.out;
    EXPECT_NE(l.out.find("       700  B.TXT\r\n       300  C.TXT\r\n"), std::string::npos) << l.out;
}

TEST(RecoverRun, WhatIsNoPackStaysNoPackAndMakingOrRemakingAPackTakesNoR) {
    Fixture f = pack_of(entries);
    std::string noise;
    for (int i = 0; i < 5000; i++)
        noise += static_cast<char>((i * 7919) ^ (i >> 3));
    write_file(f.pack, noise);
    RunResult r = run_tolvex({"-t", "-r", f.pack});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(r.out, banner_text + square + " Unknown pack format\r\n\r\n");
    RunResult c = run_tolvex({"-c", "-r", f.dir + "/new.mox", f.pack});
    EXPECT_EQ(c.status, 1);
    RunResult exact = run_tolvex({"-l", "-r", "--json", "--exact", f.pack});
    EXPECT_EQ(exact.status, 1);
    EXPECT_NE(exact.err.find("Option --exact remakes the pack as it is: not with -r"), std::string::npos)
        << exact.err << exact.out;
}

}  // namespace
