// What only the Windows build does, run under Wine: paths in their Windows
// forms, the command line, and the name rules that keep a stored name from
// reaching another drive, a stream or a device.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

std::string extracting(const std::string& shown) {
    return banner_text + packed_by + "\xFE Extracting to " + shown + "\r\n";
}

std::string processed(int n) {
    return "\xFE Tolvex: " + std::to_string(n) + " file(s) processed.\r\n";
}

}  // namespace

TEST(WindowsPaths, DestinationGetsABackslashUnlessItEndsInEitherSlash) {
    struct { std::string dest; std::string shown; } cases[] = {
        {"out", "out\\"}, {"out\\", "out\\"}, {"out/", "out/"}, {".\\out", ".\\out\\"},
    };
    for (auto& c : cases) {
        Fixture f = pack_of({{"DOCS\\README.TXT", "text"}});
        write_file(f.dest + "/README.TXT", "old");
        RunResult r = run_tolvex({"test.mox", c.dest}, "s", f.dir);
        EXPECT_EQ(r.status, 0) << c.dest;
        EXPECT_EQ(r.out, extracting(c.shown) + processed(1)) << c.dest;
        EXPECT_EQ(r.err, question(c.shown + "README.TXT")) << c.dest;
        EXPECT_EQ(read_file(f.dest + "/README.TXT"), "text");
    }
}

TEST(WindowsPaths, DrivePathsAndMessagesAsGiven) {
    Fixture f = pack_of({{"A.TXT", "a"}, {"B.TXT", "b"}});
    std::string dest = windows_path(f.dest);
    write_file(f.dest + "/B.TXT", "old");
    RunResult r = run_tolvex({windows_path(f.pack), dest}, "n");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, extracting(dest + "\\") + processed(2));
    EXPECT_EQ(r.err, question(dest + "\\B.TXT"));
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "a");
    EXPECT_EQ(read_file(f.dest + "/B.TXT"), "old");

    RunResult missing = run_tolvex({windows_path(f.dir) + "\\none.mox"});
    EXPECT_EQ(missing.status, 2);
    EXPECT_EQ(missing.out, banner_text + "\xFE Unable to open '" + windows_path(f.dir) +
                               "\\none.mox'\r\n\r\n");
}

// Past the 260 characters of the old limit, in the pack's path, the
// destination and the joined output path.
TEST(WindowsPaths, PathsOfAnyLength) {
    Fixture f = pack_of({});
    std::string deep = f.dir;
    for (int i = 0; i < 3; i++) {
        deep += "/" + std::string(100, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    std::string pack = deep + "/test.mox";
    write_file(pack, make_pack("", "TESTER", {{"DOCS\\LONG.TXT", "long"}, {"SAME.TXT", "new"}}));
    write_file(deep + "/SAME.TXT", "old");
    std::string dest = windows_path(deep);
    ASSERT_GT(dest.size(), 300u);
    RunResult r = run_tolvex({windows_path(pack), dest}, "s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, extracting(dest + "\\") + processed(2));
    EXPECT_EQ(r.err, question(dest + "\\SAME.TXT"));
    EXPECT_EQ(read_file(deep + "/LONG.TXT"), "long");
    EXPECT_EQ(read_file(deep + "/SAME.TXT"), "new");
}

TEST(WindowsCommandLine, QuotesGroupAndWildcardsStayAsTyped) {
    Fixture f = pack_of({{"A.TXT", "a"}});
    RunResult glob = run_tolvex({"*.mox"}, "", f.dir);
    EXPECT_EQ(glob.status, 2);
    EXPECT_EQ(glob.out, banner_text + "\xFE Unable to open '*.mox'\r\n\r\n");

    std::string spaced = f.dir + "/my dir \"q\"";
    mkdir(spaced.c_str(), 0755);
    RunResult r = run_tolvex({"test.mox", "my dir \"q\"\\"}, "", f.dir);
    EXPECT_EQ(r.status, 5) << "a double quote can't stand in a Windows path";
    RunResult s = run_tolvex({"test.mox", "my dir\\"}, "", f.dir);
    EXPECT_EQ(s.status, 5);
    EXPECT_EQ(s.out, extracting("my dir\\") + "\xFE Unable to extract my dir\\A.TXT\r\n" +
                         "\xFE Error writing file 'my dir\\A.TXT'\r\n");
    mkdir((f.dir + "/my dir").c_str(), 0755);
    RunResult t = run_tolvex({"test.mox", "my dir"}, "", f.dir);
    EXPECT_EQ(t.status, 0);
    EXPECT_EQ(read_file(f.dir + "/my dir/A.TXT"), "a");
}

// Rule 1: the base name follows the last "\", "/" or ":", so no stored
// name reaches another drive, a stream, or a folder outside.
TEST(WindowsNames, TheColonCutsLikeTheSlashes) {
    Fixture f = pack_of({{"C:README.TXT", "1"}, {"D:\\WIN\\SYS.INI", "2"}, {"DATA.TXT:hidden", "3"},
                         {"..\\..\\UP.TXT", "4"}, {"/abs/ABS", "5"}, {"E:", ""}});
    RunResult r = run_tolvex({f.pack, f.dest});
    EXPECT_EQ(r.status, 0);
    std::string d = f.dest + "\\";
    EXPECT_EQ(r.out, extracting(d) + "\xFE Unable to extract " + d + "\r\n" + processed(6));
    EXPECT_EQ(list_dir(f.dest),
              (std::vector<std::string>{"ABS", "README.TXT", "SYS.INI", "UP.TXT", "hidden"}));
    EXPECT_EQ(list_dir(f.dir), (std::vector<std::string>{"out", "test.mox"}));
    EXPECT_EQ(read_file(f.dest + "/README.TXT"), "1");
    EXPECT_EQ(read_file(f.dest + "/hidden"), "3");
}

// Rule 2: a character Windows forbids becomes "_", trailing dots and
// blanks go; the messages name the file as made.
TEST(WindowsNames, ForbiddenCharactersAndTrailingDotsAreMended) {
    Fixture f = pack_of({{"WHAT?.TXT", "q"}, {"A<B>C|D*E\"F", "all"}, {"README. .", "dots"},
                         {"NEXT", "n"}});
    write_file(f.dest + "/WHAT_.TXT", "old");
    RunResult r = run_tolvex({f.pack, f.dest}, "s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, extracting(f.dest + "\\") + processed(4));
    EXPECT_EQ(r.err, question(f.dest + "\\WHAT_.TXT"));
    EXPECT_EQ(list_dir(f.dest),
              (std::vector<std::string>{"A_B_C_D_E_F", "NEXT", "README", "WHAT_.TXT"}));
    EXPECT_EQ(read_file(f.dest + "/WHAT_.TXT"), "q");
    EXPECT_EQ(read_file(f.dest + "/A_B_C_D_E_F"), "all");
    EXPECT_EQ(read_file(f.dest + "/README"), "dots");

    std::string cut = make_pack("", "TESTER", {{"CUT?.BIN", "cut short"}});
    write_file(f.pack, cut.substr(0, cut.size() - 4));
    RunResult c = run_tolvex({f.pack, f.dest});
    EXPECT_EQ(c.status, 3);
    EXPECT_EQ(c.out, extracting(f.dest + "\\") + "\xFE Unexpected end of pack: " + f.dest +
                         "\\CUT_.BIN has 5 of 9 bytes\r\n" + processed(1));
}

// Rule 3: a name Windows reserves for a device is made usable with "_"
// after the device's part, and the messages name it so; a mapped
// name that meets a file gets the question. No byte goes to a device, and
// the entries after it are extracted.
TEST(WindowsNames, DeviceNamesAreMadeFiles) {
    struct { std::string stored; std::string made; std::string shown; } cases[] = {
        {"CON", "CON_", "CON_"}, {"nul.txt", "nul_.txt", "nul_.txt"},
        {"Aux.Dat", "Aux_.Dat", "Aux_.Dat"}, {"COM1", "COM1_", "COM1_"},
        {"lpt9", "lpt9_", "lpt9_"}, {"CONOUT$", "CONOUT$_", "CONOUT$_"},
        {"PRN .x", "PRN_ .x", "PRN_ .x"}, {"COM\xFD", "COM\u00B2_", "COM\xFD_"},
    };
    for (auto& c : cases) {
        Fixture f = pack_of({{"DIR\\" + c.stored, "data"}, {"NEXT", "n"}});
        write_file(f.dest + "/" + c.made, "old");
        RunResult r = run_tolvex({f.pack, f.dest}, "s");
        EXPECT_EQ(r.status, 0) << c.stored;
        EXPECT_EQ(r.err, question(f.dest + "\\" + c.shown)) << c.stored;
        EXPECT_EQ(r.out, extracting(f.dest + "\\") + processed(2)) << c.stored;
        EXPECT_EQ(read_file(f.dest + "/" + c.made), "data") << c.stored;
        EXPECT_EQ(read_file(f.dest + "/NEXT"), "n");
    }
    Fixture g = pack_of({{"AUX.TXT", "a"}, {"CON", "c"}, {"NEXT", "n"}});
    RunResult w = run_tolvex({g.pack, g.dest});
    EXPECT_EQ(w.status, 0);
    EXPECT_EQ(w.out, extracting(g.dest + "\\") + processed(3));
    EXPECT_EQ(list_dir(g.dest), (std::vector<std::string>{"AUX_.TXT", "CON_", "NEXT"}));
}

// A name of dots and blanks alone, which the rules would leave empty, is
// made as "_", as a device's name is mended: the question names it so,
// and the rest of the pack is extracted ("." and ".." stay refused,
// as on Linux: Extract.UnusableBaseNamesFailLikeAFailedCreation).
TEST(WindowsNames, NamesOfDotsAndBlanksAloneAreMadeUnderscore) {
    for (std::string name : {"...", " . ", ". ."}) {
        Fixture f = pack_of({{"DIR\\" + name, "data"}, {"NEXT", "n"}});
        RunResult r = run_tolvex({f.pack, f.dest});
        EXPECT_EQ(r.status, 0) << name;
        EXPECT_EQ(r.err, "") << name;
        EXPECT_EQ(r.out, extracting(f.dest + "\\") + processed(2)) << name;
        EXPECT_EQ(list_dir(f.dest), (std::vector<std::string>{"NEXT", "_"})) << name;
        EXPECT_EQ(read_file(f.dest + "/_"), "data") << name;

        RunResult again = run_tolvex({f.pack, f.dest}, "nn");
        EXPECT_EQ(again.status, 0) << name;
        EXPECT_EQ(again.err, question(f.dest + "\\_") + question(f.dest + "\\NEXT")) << name;
    }
}

// Windows finds a name whatever its case: a second entry that differs
// only in case is asked about, and the pack named so is still the pack.
TEST(WindowsNames, NamesDifferingInCaseAreTheSameFile) {
    Fixture f = pack_of({{"Read.Me", "first"}, {"READ.ME", "second"}, {"TEST.MOX", "would overwrite"}});
    std::string before = read_file(f.pack);
    RunResult r = run_tolvex({f.pack, f.dir}, "ns");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, question(f.dir + "\\READ.ME") + question(f.dir + "\\TEST.MOX"));
    EXPECT_EQ(r.out, extracting(f.dir + "\\") + "\xFE Unable to extract " + f.dir +
                         "\\TEST.MOX\r\n" + processed(3));
    EXPECT_EQ(read_file(f.dir + "/Read.Me"), "first");
    EXPECT_EQ(read_file(f.pack), before);
}

// The pack as standard input is never the keyboard. Wine hands a program a
// Linux descriptor it can't identify, so cmd opens the pack here, as it
// would on Windows; with no console the answer is "n". Read as keys, the
// pack would answer with the "s" of its first stored name.
TEST(WindowsKeys, ThePackAsStandardInputAnswersNothing) {
    Fixture f = pack_of({{"s.TXT", "new"}, {"B.TXT", "new"}});
    write_file(f.dest + "/B.TXT", "old");
    // (cmd gets the line as one argument, so the program's path goes unquoted)
    std::string line = windows_path(TOLVEX_BIN) + " test.mox out < test.mox > o.txt 2> e.txt";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setsid();
        int null = open("/dev/null", O_RDWR);
        if (null < 0 || dup2(null, 0) < 0 || dup2(null, 1) < 0 || dup2(null, 2) < 0 ||
            chdir(f.dir.c_str()) != 0)
            _exit(126);
        execl(TOLVEX_WINE, TOLVEX_WINE, "cmd", "/c", line.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int st = 0;
    ASSERT_EQ(waitpid(pid, &st, 0), pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 0);
    EXPECT_EQ(read_file(f.dir + "/o.txt"), extracting("out\\") + processed(2));
    EXPECT_EQ(read_file(f.dir + "/e.txt"), question("out\\B.TXT"));
    EXPECT_EQ(read_file(f.dest + "/s.TXT"), "new");
    EXPECT_EQ(read_file(f.dest + "/B.TXT"), "old");
}

// The list gives each entry the name the Windows rules make of it, where
// that is another.
TEST(WindowsOptions, TheListShowsTheNamesWindowsGives) {
    Fixture f = pack_of({{"WHAT?.TXT", "1"}, {"AUX.TXT", "22"}, {"...", "333"},
                         {"C:README.TXT", "4"}, {"PLAIN.TXT", "5"}, {"..", ""}});
    RunResult r = run_tolvex({"-l", windows_path(f.pack)});
    EXPECT_EQ(r.status, 0);
    std::string drawn_packed_by = "\u25A0 File packed by TESTER\r\n";
    EXPECT_EQ(r.out, banner_text + drawn_packed_by + "         1  WHAT?.TXT -> WHAT_.TXT\r\n" +
                         "         2  AUX.TXT -> AUX_.TXT\r\n" + "         3  ... -> _\r\n" +
                         "         1  C:README.TXT -> README.TXT\r\n" + "         1  PLAIN.TXT\r\n" +
                         "         0  ..  (cannot be created)\r\n" +
                         "\u25A0 Tolvex: 6 file(s), 8 bytes.\r\n");
    // A test names each file as a run makes it.
    RunResult t = run_tolvex({"-t", windows_path(f.pack)});
    EXPECT_EQ(t.status, 0);
    EXPECT_NE(t.out.find("\u25A0 Tested                      WHAT_.TXT    (1 bytes)\r\n"),
              std::string::npos)
        << t.out;
    EXPECT_NE(t.out.find("\u25A0 Tested                              _    (3 bytes)\r\n"),
              std::string::npos)
        << t.out;
    EXPECT_EQ(list_dir(f.dir), (std::vector<std::string>{"out", "test.mox"}));
}

// -d by the pack's Windows path, from another folder: the folder beside the
// pack, closed with a backslash.
TEST(WindowsOptions, TheFolderBesideThePackByItsWindowsPath) {
    Fixture f = pack_of({});
    write_file(f.dir + "/GAMES.MOX", make_pack("", "TESTER", {{"DOCS\\A.TXT", "a"}}));
    std::string pack = windows_path(f.dir) + "\\GAMES.MOX";
    RunResult r = run_tolvex({"-d", pack}, "", f.dest);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, extracting(windows_path(f.dir) + "\\GAMES\\") + processed(1));
    EXPECT_EQ(read_file(f.dir + "/GAMES/A.TXT"), "a");
    EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{});
    RunResult again = run_tolvex({"-do", pack}, "n", f.dest);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.err, "");
}
