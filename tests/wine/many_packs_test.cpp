// Many packs under Wine: wildcards that the program expands itself, as
// Windows' shells pass them through, and -p's bytes through a redirection,
// the program's own and cmd's.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

const std::string drawn_packed_by = square + " File packed by TESTER\r\n";

// One pack's part of a test of several: its heading, and a pack of one
// entry tested.
std::string tested_one(const std::string& shown, const std::string& name, size_t size) {
    std::string n = std::to_string(size);
    return square + " Pack " + shown + "\r\n" + drawn_packed_by + square + " Tested " +
           right30(name) + "    (" + n + " bytes)\r\n" + square + " Tolvex: 1 file(s) tested, " +
           n + " bytes.\r\n";
}

// The command line run by cmd in the folder, with no console: its status.
int run_cmd(const std::string& dir, const std::string& line) {
    pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
            chdir(dir.c_str()) != 0)
            _exit(126);
        execl(TOLVEX_WINE, TOLVEX_WINE, "cmd", "/c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    if (waitpid(pid, &st, 0) != pid || !WIFEXITED(st))
        return -1;
    return WEXITSTATUS(st);
}

// Every byte value, the DOS end of file (0x1A), CR and LF and CR LF among
// them, and past 64 KiB, what one write to standard output takes.
std::string every_byte() {
    std::string data = std::string("\x1A\r\n\r\r\n\n\x1A\x00", 9);
    for (int k = 0; data.size() < 70000; k++)
        data += static_cast<char>(k * 7 % 256);
    return data;
}

}  // namespace

// A wildcard in the last part names the files there that match, in the
// byte order of their names (so capitals first); folders and hidden files
// are left out,
// the operand's folder part stays before each name, and names that do not
// match are not taken.
TEST(WindowsWildcards, EachMatchingPackInNameOrder) {
    std::string dir = scratch_dir();
    ASSERT_EQ(mkdir((dir + "/packs").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((dir + "/packs/D.MOX").c_str(), 0755), 0);
    for (const char* name : {"c.mox", "B.MOX", "A.MOX"})
        write_file(dir + "/packs/" + name,
                   make_pack("", "TESTER", {{std::string(name) + ".TXT", name}}));
    write_file(dir + "/packs/NOTE.TXT", "not a pack");
    // Wine shows a Linux name that begins with a dot as a hidden file.
    write_file(dir + "/packs/.HIDDEN.MOX", make_pack("", "TESTER", {{"H.TXT", "h"}}));
    std::string all = tested_one("packs\\A.MOX", "A.MOX.TXT", 5) + "\r\n" +
                      tested_one("packs\\B.MOX", "B.MOX.TXT", 5) + "\r\n" +
                      tested_one("packs\\c.mox", "c.mox.TXT", 5) + "\r\n" + square +
                      " Tolvex: 3 pack(s), 0 with a problem.\r\n";
    RunResult r = run_tolvex({"-t", "packs\\*.MOX"}, "", dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + all);
    // ? for one character, a / as the separator, and a drive's path.
    RunResult q = run_tolvex({"-t", "packs/?.mox"}, "", dir);
    EXPECT_EQ(q.status, 0);
    EXPECT_NE(q.out.find(square + " Pack packs/A.MOX\r\n"), std::string::npos) << q.out;
    EXPECT_NE(q.out.find("3 pack(s)"), std::string::npos) << q.out;
    std::string drive = windows_path(dir) + "\\packs\\";
    RunResult d = run_tolvex({"-l", drive + "[AB]*", drive + "B*"});
    EXPECT_EQ(d.status, 2) << "no pattern brackets on Windows";
    EXPECT_EQ(d.out, banner_text + square + " Pack " + drive + "[AB]*\r\n" + square +
                         " Unable to open '" + drive + "[AB]*'\r\n\r\n\r\n" + square + " Pack " +
                         drive + "B.MOX\r\n" + drawn_packed_by + "         5  B.MOX.TXT\r\n" +
                         square + " Tolvex: 1 file(s), 5 bytes.\r\n\r\n" + square +
                         " Tolvex: 2 pack(s), 1 with a problem.\r\n");
    // -d takes each into its own folder beside it.
    RunResult x = run_tolvex({"-d", "packs\\?.MOX"}, "", dir);
    EXPECT_EQ(x.status, 0) << x.out;
    EXPECT_EQ(read_file(dir + "/packs/A/A.MOX.TXT"), "A.MOX");
    EXPECT_EQ(read_file(dir + "/packs/c/c.mox.TXT"), "c.mox");
}

// A wildcard that matches nothing is a pack that can't be opened, status
// 2, and the packs beside it are done all the same. The run's own form,
// PACK [DEST], takes its pack as typed, as it always did
// (WindowsCommandLine.QuotesGroupAndWildcardsStayAsTyped).
TEST(WindowsWildcards, MatchingNothingIsUnableToOpen) {
    Fixture f = pack_of({{"A.TXT", "a"}});
    RunResult none = run_tolvex({"-t", "NONE*.MOX"}, "", f.dir);
    EXPECT_EQ(none.status, 2);
    EXPECT_EQ(none.out, banner_text + square + " Unable to open 'NONE*.MOX'\r\n\r\n");
    RunResult both = run_tolvex({"-t", "NONE*.MOX", "t*.mox"}, "", f.dir);
    EXPECT_EQ(both.status, 2);
    EXPECT_NE(both.out.find(tested_one("test.mox", "A.TXT", 1)), std::string::npos) << both.out;
    // A folder that matches is no pack.
    ASSERT_EQ(mkdir((f.dir + "/only.mox").c_str(), 0755), 0);
    RunResult dir = run_tolvex({"-l", "o*.mox"}, "", f.dir);
    EXPECT_EQ(dir.status, 2);
    EXPECT_EQ(dir.out, banner_text + square + " Unable to open 'o*.mox'\r\n\r\n");
}

// -p's bytes reach a file as they are, through the program's own
// standard output and through cmd's redirection: no text mode between.
TEST(WindowsPrint, TheEntrysBytesThroughARedirection) {
    std::string data = every_byte();
    Fixture f = pack_of({{"DOCS\\DATA.BIN", data}, {"OTHER.TXT", "other\r\n"}});
    RunResult r = run_tolvex({"-p", "-i", "DATA.BIN", "test.mox"}, "", f.dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.out == data) << r.out.size() << " bytes of " << data.size();
    EXPECT_NE(r.err.find("1 of 2 file(s) chosen"), std::string::npos) << r.err;

    std::string line = windows_path(TOLVEX_BIN) + " -p -i data.bin test.mox > o.bin 2> e.txt";
    EXPECT_EQ(run_cmd(f.dir, line), 0);
    std::string got = read_file(f.dir + "/o.bin");
    EXPECT_TRUE(got == data) << got.size() << " bytes of " << data.size();
    EXPECT_NE(read_file(f.dir + "/e.txt").find("1 of 2 file(s) chosen"), std::string::npos);
    // Both entries, by a wildcard over the packs.
    line = windows_path(TOLVEX_BIN) + " -p *.mox > all.bin 2> e.txt";
    EXPECT_EQ(run_cmd(f.dir, line), 0);
    EXPECT_TRUE(read_file(f.dir + "/all.bin") == data + "other\r\n");
}
