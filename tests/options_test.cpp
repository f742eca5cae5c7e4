// The options: listing, testing, a directory named after the pack, one
// answer for every file, help, version and the usage errors; each with a
// good pack, one cut short, one with a bad name and a file that is no pack.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

const std::string unknown = "\xFE Unknown pack format\r\n\r\n";
// A list and a test are drawn as a terminal draws them, redirected too.
const std::string drawn_packed_by = "\u25A0 File packed by TESTER\r\n";
const std::string drawn_unknown = "\u25A0 Unknown pack format\r\n\r\n";
const std::string usage_line =
    "Usage: Tolvex [-o | -n] [--hold] [-i PATTERN]... [-x PATTERN]... <MOXNAME> [DEST]\r\n"
    "       Tolvex -l | -t | -d | -p | --here [--json] [-i PATTERN]... [-x PATTERN]...\r\n"
    "              <MOXNAME>...\r\n";
const std::string usage_end =
    usage_line + "       Tolvex --help shows what each option does.\r\n\r\n";

enum Kind { good, cut, bad_name, not_a_pack };
const Kind kinds[] = {good, cut, bad_name, not_a_pack};
const char* const kind_names[] = {"good", "cut short", "bad name", "not a pack"};

// Two entries, DOCS\README.TXT of 4 bytes and B.BIN of 20000; cut short
// 100 bytes into B.BIN; the bad name is README's.
std::string pack_bytes(Kind k) {
    if (k == not_a_pack)
        return "Not a pack.\r\n";
    std::string a = entry_bytes({"DOCS\\README.TXT", "text"});
    if (k == bad_name)
        a[0] ^= 1;
    std::string bytes = pack_header_bytes(2, 148, "TESTER") + a +
                        entry_bytes({"B.BIN", std::string(20000, 'b')});
    if (k == cut)
        bytes.resize(bytes.size() - 19900);
    return bytes;
}

// The name in UTF-8, padded by its characters.
std::string tested(const std::string& name, size_t n) {
    size_t width = 0;
    for (unsigned char c : name)
        width += (c & 0xC0) != 0x80 ? 1 : 0;
    std::string pad(width < 30 ? 30 - width : 0, ' ');
    return "\u25A0 Tested " + pad + name + "    (" + std::to_string(n) + " bytes)\r\n";
}

// A pack at dir/test.mox, beside it out/ holding old README.TXT and
// B.BIN, and a directory to start from, dir/elsewhere.
struct Laid {
    std::string dir;
    std::string elsewhere;
};

Laid lay_out(Kind k, bool named_folder_there) {
    Laid l;
    l.dir = scratch_dir();
    l.elsewhere = l.dir + "/elsewhere";
    mkdir(l.elsewhere.c_str(), 0755);
    write_file(l.dir + "/test.mox", pack_bytes(k));
    for (const char* d : {"/out", "/test"}) {
        if (std::string(d) == "/test" && !named_folder_there)
            continue;
        mkdir((l.dir + d).c_str(), 0755);
        write_file(l.dir + d + "/README.TXT", "old");
        write_file(l.dir + d + "/B.BIN", "old");
    }
    return l;
}

// What a directory holds, names and contents.
std::string contents(const std::string& dir) {
    std::string all;
    for (const std::string& n : list_dir(dir))
        all += n + "=" + read_file(dir + "/" + n) + ";";
    return all;
}

TEST(Options, ListAndTestReadThePackAndWriteNothing) {
    std::string readme = "         4  DOCS\\README.TXT -> README.TXT\r\n";
    std::string bbin = "     20000  B.BIN\r\n";
    std::string ended = "\u25A0 Unexpected end of pack: B.BIN has 100 of 20000 bytes\r\n";
    struct { const char* option; Kind kind; std::string shown; int status; } cases[] = {
        {"-l", good, readme + bbin + "\u25A0 Tolvex: 2 file(s), 20004 bytes.\r\n", 0},
        {"-l", cut, readme + bbin + ended + "\u25A0 Tolvex: 2 file(s), 20004 bytes.\r\n", 3},
        {"-l", bad_name, "         4  DOCS\\README.TXT  (bad filename)\r\n" + bbin +
                             "\u25A0 Tolvex: 2 file(s), 20004 bytes.\r\n", 0},
        {"-l", not_a_pack, drawn_unknown, 6},
        {"-t", good, tested("README.TXT", 4) + tested("B.BIN", 20000) +
                         "\u25A0 Tolvex: 2 file(s) tested, 20004 bytes.\r\n", 0},
        {"-t", cut, tested("README.TXT", 4) + tested("B.BIN", 100) + ended +
                        "\u25A0 Tolvex: 2 file(s) tested, 104 bytes.\r\n", 3},
        {"-t", bad_name, "\u25A0 Bad filename 'DOCS\\README.TXT'; skipping file...\r\n" +
                             tested("B.BIN", 20000) +
                             "\u25A0 Tolvex: 2 file(s) tested, 20000 bytes.\r\n" +
                             "\u25A0 Damaged pack: 1 bad filename(s); 2 file(s) read, 2 in its header.\r\n", 7},
        {"-t", not_a_pack, drawn_unknown, 6},
    };
    for (auto& c : cases) {
        std::string what = std::string(c.option) + " " + kind_names[c.kind];
        // Files of the entries' names are there: nothing may ask about
        // them or touch them.
        Laid l = lay_out(c.kind, false);
        write_file(l.dir + "/README.TXT", "old");
        RunResult r = run_tolvex({c.option, "test.mox"}, "ssss", l.dir);
        EXPECT_EQ(r.status, c.status) << what;
        EXPECT_EQ(r.out, banner_text + (c.kind == not_a_pack ? "" : drawn_packed_by) + c.shown) << what;
        EXPECT_EQ(r.err, "") << what;
        EXPECT_EQ(list_dir(l.dir),
                  (std::vector<std::string>{"README.TXT", "elsewhere", "out", "test.mox"}))
            << what;
        EXPECT_EQ(read_file(l.dir + "/README.TXT"), "old") << what;
    }
}

// A pack that can't seek is read through, with the same list.
LINUX_ONLY_TEST(Options, ListingAPipeIsListingTheFile) {
    for (Kind k : {good, cut}) {
        RunResult file = run_tolvex({"-l", "/dev/stdin"}, pack_bytes(k));
        RunResult piped = run_tolvex_piped({"-l", "/dev/stdin"}, pack_bytes(k));
        EXPECT_EQ(piped.status, file.status) << kind_names[k];
        EXPECT_EQ(piped.out, file.out) << kind_names[k];
        EXPECT_EQ(file.status, k == cut ? 3 : 0);
    }
}

// Entries larger than the read buffer are passed over, and one cut short
// there says how much of it the pack holds.
TEST(Options, ListingPassesOverLargeEntries) {
    std::string dir = scratch_dir();
    std::string bytes = make_pack("", "TESTER", {{"BIG.BIN", std::string(5000000, 'x')},
                                                 {"AFTER.TXT", "after"}});
    write_file(dir + "/whole.mox", bytes);
    write_file(dir + "/cut.mox", bytes.substr(0, 148 + 144 + 3000000));
    RunResult whole = run_tolvex({"-l", "whole.mox"}, "", dir);
    EXPECT_EQ(whole.status, 0);
    EXPECT_EQ(whole.out, banner_text + drawn_packed_by + "   5000000  BIG.BIN\r\n" +
                             "         5  AFTER.TXT\r\n" +
                             "\u25A0 Tolvex: 2 file(s), 5000005 bytes.\r\n");
    RunResult cut_short = run_tolvex({"-l", "cut.mox"}, "", dir);
    EXPECT_EQ(cut_short.status, 3);
    EXPECT_EQ(cut_short.out, banner_text + drawn_packed_by + "   5000000  BIG.BIN\r\n" +
                                 "\u25A0 Unexpected end of pack: BIG.BIN has 3000000 of 5000000 "
                                 "bytes\r\n\u25A0 Tolvex: 1 of 2 file(s), 5000000 bytes.\r\n");
}

// The list shows the name each file gets where that differs, and names no
// file can have, each name drawn as the terminal draws it.
TEST(Options, ListShowsTheNameEachFileGets) {
    Fixture f = pack_of({{"A\xA5O.TXT", "1"}, {"DIR\\SUB\\IN.TXT", "22"}, {"..", ""},
                         {"DOCS\\", "333"}, {"BS\bNAME", "4"}});
    RunResult r = run_tolvex({"-l", f.pack});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, banner_text + drawn_packed_by + "         1  A\u00D1O.TXT\r\n" +
                         "         2  DIR\\SUB\\IN.TXT -> IN.TXT\r\n" +
                         "         0  ..  (cannot be created)\r\n" +
                         "         3  DOCS\\  (cannot be created)\r\n" +
                         "         1  BS\u25D8NAME\r\n" +
                         "\u25A0 Tolvex: 5 file(s), 7 bytes.\r\n");
}

// No byte of a name acts in a list or a test, in a file or a pipe as on
// the terminal, and a name that holds a blank or a quote is quoted, so no
// name reads as another or as a mark. (Windows changes " and > in names.)
LINUX_ONLY_TEST(Options, ListAndTestDrawNamesTheSameOnEveryChannel) {
    Fixture f = pack_of({{"EVIL.EXE\b\b\b\b\b\b\b\bNOTE.TXT", "1"}, {"E\x1b[2J\a.TXT", "1"},
                         {"A -> B", "1"}, {"X  (bad filename)", "1"}, {"D\\Q\"T", "1"},
                         {"\xFF" "NB", "1"}, {"LF\nCR\r", "1"}});
    RunResult list = run_tolvex({"-l", "test.mox"}, "", f.dir);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, banner_text + drawn_packed_by +
                            "         1  EVIL.EXE\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8"
                            "NOTE.TXT\r\n"
                            "         1  E\u2190[2J\u2022.TXT\r\n"
                            "         1  \"A -> B\"\r\n"
                            "         1  \"X  (bad filename)\"\r\n"
                            "         1  \"D\\Q\"\"T\" -> \"Q\"\"T\"\r\n"
                            "         1  \"\u00A0NB\"\r\n"
                            "         1  LF\u25D9CR\u266A\r\n"
                            "\u25A0 Tolvex: 7 file(s), 7 bytes.\r\n");
    RunResult test = run_tolvex({"-t", "test.mox"}, "", f.dir);
    EXPECT_EQ(test.status, 0);
    EXPECT_EQ(test.out,
              banner_text + drawn_packed_by +
                  tested("EVIL.EXE\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8\u25D8NOTE.TXT", 1) +
                  tested("E\u2190[2J\u2022.TXT", 1) + tested("\"A -> B\"", 1) +
                  tested("\"X  (bad filename)\"", 1) + tested("\"Q\"\"T\"", 1) +
                  tested("\"\u00A0NB\"", 1) + tested("LF\u25D9CR\u266A", 1) +
                  "\u25A0 Tolvex: 7 file(s) tested, 7 bytes.\r\n");
    // On a terminal, the same bytes: the terminal's own line ends aside.
    for (const RunResult* redirected : {&list, &test}) {
        PtyRun t = pty_start({redirected == &list ? "-l" : "-t", "test.mox"}, f.dir);
        EXPECT_EQ(pty_finish(t), 0);
        std::string seen;
        for (size_t i = 0; i < t.seen.size(); i++)
            if (t.seen.compare(i, 3, "\r\r\n") != 0)
                seen += t.seen[i];
        EXPECT_EQ(seen, redirected->out);
    }
}

// A name too long for the file system once in UTF-8 (90 characters of
// three bytes each, over the 255 bytes a name may have here) is marked as
// one the run can't create, and the run says so; 85 of them fit.
LINUX_ONLY_TEST(Options, ListMarksNamesTooLongForTheFileSystem) {
    std::string fits(85, '\xDB');
    std::string over(90, '\xDB');
    std::string fits_drawn;
    std::string over_drawn;
    for (int i = 0; i < 90; i++)
        (i < 85 ? fits_drawn : over_drawn) += "\u2588";
    over_drawn = fits_drawn + over_drawn;
    Fixture f = pack_of({{fits, "a"}, {over, "b"}});
    RunResult list = run_tolvex({"-l", "test.mox"}, "", f.dir);
    EXPECT_EQ(list.status, 0);
    EXPECT_EQ(list.out, banner_text + drawn_packed_by + "         1  " + fits_drawn + "\r\n" +
                            "         1  " + over_drawn + "  (cannot be created)\r\n" +
                            "\u25A0 Tolvex: 2 file(s), 2 bytes.\r\n");
    RunResult run = run_tolvex({"test.mox", "out"}, "", f.dir);
    EXPECT_EQ(run.status, 5);
    EXPECT_NE(run.out.find("\xFE Unable to extract out/" + over + "\r\n"), std::string::npos)
        << run.out;
    EXPECT_EQ(list_dir(f.dest), std::vector<std::string>{fits_drawn});
}

// A test of a damaged pack ends with a status of its own and says why: an
// entry rejected, or more or fewer entries than the header says. A pack
// cut inside an entry's data stays 3.
TEST(Options, TestOfADamagedPackEndsWithSeven) {
    std::string a = entry_bytes({"A.TXT", "a"});
    std::string b = entry_bytes({"B.TXT", "b"});
    std::string bad = a;
    bad[0] ^= 1;
    std::string ab = tested("A.TXT", 1) + tested("B.TXT", 1);
    std::string rejected = "\u25A0 Bad filename 'A.TXT'; skipping file...\r\n";
    struct { std::string pack; std::string shown; int status; } cases[] = {
        {pack_header_bytes(2, 148, "TESTER") + a + b,
         ab + "\u25A0 Tolvex: 2 file(s) tested, 2 bytes.\r\n", 0},
        {pack_header_bytes(3, 148, "TESTER") + a + b,
         ab + "\u25A0 Tolvex: 2 of 3 file(s) tested, 2 bytes.\r\n"
              "\u25A0 Damaged pack: 0 bad filename(s); 2 file(s) read, 3 in its header.\r\n", 7},
        {pack_header_bytes(1, 148, "TESTER") + a + b,
         ab + "\u25A0 Tolvex: 2 of 1 file(s) tested, 2 bytes.\r\n"
              "\u25A0 Damaged pack: 0 bad filename(s); 2 file(s) read, 1 in its header.\r\n", 7},
        {pack_header_bytes(3, 148, "TESTER") + bad + b,
         rejected + tested("B.TXT", 1) + "\u25A0 Tolvex: 2 of 3 file(s) tested, 1 bytes.\r\n"
              "\u25A0 Damaged pack: 1 bad filename(s); 2 file(s) read, 3 in its header.\r\n", 7},
        {pack_header_bytes(3, 148, "TESTER") + bad + b.substr(0, b.size() - 1),
         rejected + tested("B.TXT", 0) +
             "\u25A0 Unexpected end of pack: B.TXT has 0 of 1 bytes\r\n"
             "\u25A0 Tolvex: 2 of 3 file(s) tested, 0 bytes.\r\n", 3},
    };
    for (auto& c : cases) {
        std::string dir = scratch_dir();
        write_file(dir + "/test.mox", c.pack);
        RunResult r = run_tolvex({"-t", "test.mox"}, "", dir);
        EXPECT_EQ(r.status, c.status) << c.shown;
        EXPECT_EQ(r.out, banner_text + drawn_packed_by + c.shown);
    }
}

// -o and -n are the run with every question answered s or n, and -d the
// run into the directory named after the pack, started from another
// directory; the input would answer the other way.
TEST(Options, AnswersAndTheNamedFolderAreThePlainRunsOwn) {
    struct {
        std::vector<std::string> options;
        std::string input;
        std::string plain_input;
        bool into_folder;
        bool folder_there;
    } cases[] = {
        {{"-o"}, "nnnn", "ssss", false, false},
        {{"-n"}, "ssss", "nnnn", false, false},
        {{"-d"}, "", "", true, false},
        {{"-d"}, "ss", "ss", true, true},
        {{"-do"}, "nnnn", "ssss", true, true},
        {{"-d", "-n"}, "ssss", "nnnn", true, true},
        {{"-nd"}, "ssss", "nnnn", true, true},
        {{"-o", "--"}, "nnnn", "ssss", false, false},
    };
    for (auto& c : cases) {
        for (Kind k : kinds) {
            std::string what = c.options[0] + " " + kind_names[k];
            std::string dest = c.into_folder ? "test" : "out";
            Laid opt = lay_out(k, c.folder_there);
            std::vector<std::string> args = c.options;
            args.push_back("../test.mox");
            if (!c.into_folder)
                args.push_back("../out");
            RunResult r = run_tolvex(args, c.input, opt.elsewhere);

            Laid plain = lay_out(k, c.folder_there);
            mkdir((plain.dir + "/test").c_str(), 0755);
            RunResult p = run_tolvex({"../test.mox", "../" + dest}, c.plain_input, plain.elsewhere);

            EXPECT_EQ(r.status, p.status) << what;
            EXPECT_EQ(r.out, p.out) << what;
            EXPECT_EQ(r.err, c.options[0] == "-d" && c.options.size() == 1 ? p.err : "") << what;
            EXPECT_EQ(contents(opt.dir + "/" + dest), contents(plain.dir + "/" + dest)) << what;
            EXPECT_EQ(list_dir(opt.elsewhere), std::vector<std::string>{}) << what;
            // Nothing is made for a file that is no pack.
            EXPECT_EQ(path_exists(opt.dir + "/test"),
                      c.folder_there || (c.into_folder && k != not_a_pack))
                << what;
        }
    }
}

// The folder is a new name beside the pack, never the pack's own folder or
// its parent: a stem of dots and blanks takes the ".d" form, and under Wine
// the name is mended by the Windows rules, as stored names are.
TEST(Options, TheFolderIsNamedAfterThePack) {
    struct { std::string pack; std::string folder; std::string on_windows; } cases[] = {
        {"GAMES.MOX", "GAMES", ""}, {"games.v2.mox", "games.v2", ""}, {"GAMES", "GAMES.d", ""},
        {".mox", ".mox.d", ""}, {"-x.mox", "-x", ""}, {"..mox", "..mox.d", ""},
        {"...mox", "...mox.d", ""}, {". .mox", ". .mox.d", ""}, {" .mox", " .mox.d", ""},
        {"x .mox", "x ", "x"}, {"a. .mox", "a. ", "a"},
    };
    for (auto& c : cases) {
        std::string folder = under_wine && !c.on_windows.empty() ? c.on_windows : c.folder;
        std::string dir = scratch_dir();
        mkdir((dir + "/sub").c_str(), 0755);
        write_file(dir + "/sub/" + c.pack, make_pack("", "TESTER", {{"A.TXT", "a"}}));
        RunResult r = run_tolvex({"-d", "--", "sub/" + c.pack}, "", dir);
        EXPECT_EQ(r.status, 0) << c.pack;
        EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to sub/" + folder + sep +
                             "\r\n\xFE Tolvex: 1 file(s) processed.\r\n")
            << c.pack;
        EXPECT_EQ(read_file(dir + "/sub/" + folder + "/A.TXT"), "a") << c.pack;
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"sub"}) << c.pack;
        std::vector<std::string> beside = {folder, c.pack};
        std::sort(beside.begin(), beside.end());
        EXPECT_EQ(list_dir(dir + "/sub"), beside) << c.pack;
    }
    // From anywhere, by the pack's whole path; a pack not there makes nothing.
    std::string dir = scratch_dir();
    write_file(dir + "/GAMES.MOX", make_pack("", "TESTER", {{"A.TXT", "a"}}));
    std::string elsewhere = scratch_dir();
    RunResult r = run_tolvex({"-d", dir + "/GAMES.MOX"}, "", elsewhere);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(read_file(dir + "/GAMES/A.TXT"), "a");
    RunResult missing = run_tolvex({"-d", dir + "/NONE.MOX"}, "", elsewhere);
    EXPECT_EQ(missing.status, 2);
    EXPECT_FALSE(path_exists(dir + "/NONE"));
    EXPECT_EQ(list_dir(elsewhere), std::vector<std::string>{});
}

// The folder's name taken by a file, by a link (to a folder or to nothing)
// or by a folder the program can't write in: nothing is written anywhere,
// and the run ends before the first entry.
TEST(Options, TheFolderIsMadeOrARealOneTaken) {
    enum Taken { by_file, by_link, by_dangling_link, by_closed_folder };
    for (Taken t : {by_file, by_link, by_dangling_link, by_closed_folder}) {
        if (under_wine && t != by_file)
            continue;  // links and modes of a Linux file system
        std::string dir = scratch_dir();
        chmod(dir.c_str(), 0755);
        mkdir((dir + "/dl").c_str(), 0777);
        mkdir((dir + "/elsewhere").c_str(), 0777);
        chmod((dir + "/dl").c_str(), 0777);
        write_file(dir + "/dl/G.MOX", make_pack("", "TESTER", {{"A.TXT", "a"}}));
        chmod((dir + "/dl/G.MOX").c_str(), 0644);
        std::string g = dir + "/dl/G";
        if (t == by_file)
            write_file(g, "mine");
        else if (t == by_link)
            EXPECT_EQ(symlink("../elsewhere", g.c_str()), 0);
        else if (t == by_dangling_link)
            EXPECT_EQ(symlink("../nowhere", g.c_str()), 0);
        else
            mkdir(g.c_str(), 0555);
        // Root writes in any folder, so that one is tried as nobody.
        RunResult r = t != by_closed_folder ? run_tolvex({"-d", "dl/G.MOX"}, "", dir)
                      : geteuid() == 0      ? run_tolvex_as(65534, 65534, {"-d", dir + "/dl/G.MOX"})
                                            : run_tolvex({"-d", dir + "/dl/G.MOX"});
        std::string shown = t == by_closed_folder ? g : "dl/G";
        EXPECT_EQ(r.status, 5) << t;
        EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Unable to create folder " + shown + "\r\n")
            << t;
        EXPECT_EQ(list_dir(dir + "/elsewhere"), std::vector<std::string>{}) << t;
        EXPECT_EQ(list_dir(dir + "/dl"), (std::vector<std::string>{"G", "G.MOX"})) << t;
        if (t == by_file) {
            EXPECT_EQ(read_file(g), "mine");
        } else if (t == by_closed_folder) {
            EXPECT_EQ(list_dir(g), std::vector<std::string>{});
        }
    }
}

// The folder is held from its making to the end: a link put in its place
// during the run (here while the question waits) does not lead the files
// after it elsewhere.
LINUX_ONLY_TEST(Options, TheFolderIsHeldForTheWholeRun) {
    std::string dir = scratch_dir();
    mkdir((dir + "/dl").c_str(), 0755);
    mkdir((dir + "/elsewhere").c_str(), 0755);
    write_file(dir + "/dl/G.MOX",
               make_pack("", "TESTER", {{"A.TXT", "new"}, {"B.TXT", "b"}}));
    mkdir((dir + "/dl/G").c_str(), 0755);
    write_file(dir + "/dl/G/A.TXT", "old");
    PtyRun r = pty_start({"-d", "dl/G.MOX"}, dir);
    ASSERT_TRUE(pty_wait_for(r, "(s/n)")) << r.seen;
    ASSERT_EQ(rename((dir + "/dl/G").c_str(), (dir + "/dl/G.moved").c_str()), 0);
    ASSERT_EQ(symlink("../elsewhere", (dir + "/dl/G").c_str()), 0);
    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r), 0) << r.seen;
    EXPECT_EQ(list_dir(dir + "/elsewhere"), std::vector<std::string>{});
    EXPECT_EQ(read_file(dir + "/dl/G.moved/A.TXT"), "new");
    EXPECT_EQ(read_file(dir + "/dl/G.moved/B.TXT"), "b");
}

// There is no folder beside a pipe or a device: -d and --here refuse them
// before anything is made.
LINUX_ONLY_TEST(Options, APackThatIsNoFileHasNoFolderBeside) {
    std::string pack = make_pack("", "TESTER", {{"A.TXT", "a"}});
    struct { std::vector<std::string> args; bool piped; std::string shown; } cases[] = {
        {{"-d", "/dev/stdin"}, true, "-d needs a pack that is a file, not /dev/stdin"},
        {{"--here", "/dev/stdin"}, true, "--here needs a pack that is a file, not /dev/stdin"},
        {{"-do", "/dev/null"}, false, "-d needs a pack that is a file, not /dev/null"},
    };
    for (auto& c : cases) {
        RunResult r = c.piped ? run_tolvex_piped(c.args, pack) : run_tolvex(c.args);
        EXPECT_EQ(r.status, 1) << c.shown;
        EXPECT_EQ(r.out, banner_text + "\xFE Option " + c.shown + "\r\n" + usage_end) << c.shown;
    }
    EXPECT_FALSE(path_exists("/dev/stdin.d"));
    EXPECT_FALSE(path_exists("/dev/null.d"));
}

// --here: into the folder that holds the pack, wherever the run starts.
TEST(Options, HereExtractsBesideThePack) {
    std::string dir = scratch_dir();
    std::string elsewhere = scratch_dir();
    mkdir((dir + "/sub").c_str(), 0755);
    write_file(dir + "/sub/G.MOX", make_pack("", "TESTER", {{"A.TXT", "a"}, {"B.TXT", "b"}}));
    struct { std::vector<std::string> args; std::string cwd; std::string shown; } cases[] = {
        {{"--here", dir + "/sub/G.MOX"}, elsewhere, dir + "/sub/"},
        {{"--here", "-o", "sub/G.MOX"}, dir, "sub/"},
        {{"-o", "--here", "--", "G.MOX"}, dir + "/sub", ""},
    };
    for (auto& c : cases) {
        write_file(dir + "/sub/A.TXT", "old");
        unlink((dir + "/sub/B.TXT").c_str());
        RunResult r = run_tolvex(c.args, "s", c.cwd);
        EXPECT_EQ(r.status, 0) << c.args[1];
        EXPECT_EQ(r.out, banner_text + packed_by +
                             (c.shown.empty() ? "" : "\xFE Extracting to " + c.shown + "\r\n") +
                             "\xFE Tolvex: 2 file(s) processed.\r\n")
            << c.args[1];
        EXPECT_EQ(read_file(dir + "/sub/A.TXT"), "a") << c.args[1];
        EXPECT_EQ(read_file(dir + "/sub/B.TXT"), "b") << c.args[1];
        EXPECT_EQ(list_dir(elsewhere), std::vector<std::string>{}) << c.args[1];
        EXPECT_EQ(list_dir(dir), std::vector<std::string>{"sub"}) << c.args[1];
    }
}

// A pack whose name begins with "-" is reached after "--" or by a path;
// alone it is an option, and a lone "-" is a name.
TEST(Options, APackNamedLikeAnOption) {
    Fixture f = pack_of({{"A.TXT", "a"}});
    write_file(f.dir + "/-q.mox", read_file(f.pack));
    for (std::vector<std::string> args : {std::vector<std::string>{"--", "-q.mox", "out"},
                                          {"." + sep + "-q.mox", "out"}, {"-o", "--", "-q.mox", "out"}}) {
        RunResult r = run_tolvex(args, "", f.dir);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out, banner_text + packed_by + "\xFE Extracting to out" + sep +
                             "\r\n\xFE Tolvex: 1 file(s) processed.\r\n")
            << args[0];
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "a");
        unlink((f.dest + "/A.TXT").c_str());
    }
    RunResult option = run_tolvex({"-q.mox", "out"}, "", f.dir);
    EXPECT_EQ(option.status, 1);
    EXPECT_EQ(option.out, banner_text + "\xFE Unknown option -q\r\n" + usage_end);
    RunResult dash = run_tolvex({"-"}, "", f.dir);
    EXPECT_EQ(dash.status, 2);
    EXPECT_EQ(dash.out, banner_text + "\xFE Unable to open '-'\r\n\r\n");
}

TEST(Options, UsageErrorsEndWithOne) {
    std::string none;
    struct { std::vector<std::string> args; std::string message; } cases[] = {
        {{"-q", "test.mox"}, "\xFE Unknown option -q\r\n"},
        {{"-dq", "test.mox"}, "\xFE Unknown option -q\r\n"},
        {{"--list", "test.mox"}, "\xFE Unknown option --list\r\n"},
        {{"-on", "test.mox"}, "\xFE Options -o and -n can't be used together\r\n"},
        {{"-o", "-n", "test.mox"}, "\xFE Options -o and -n can't be used together\r\n"},
        {{"-lt", "test.mox"}, "\xFE Options -l and -t can't be used together\r\n"},
        {{"-l", "-d", "test.mox"}, "\xFE Options -l and -d can't be used together\r\n"},
        {{"-to", "test.mox"}, "\xFE Options -t and -o can't be used together\r\n"},
        {{"-p", "-d", "test.mox"}, "\xFE Options -p and -d can't be used together\r\n"},
        {{"-po", "test.mox"}, "\xFE Options -p and -o can't be used together\r\n"},
        {{"--json", "test.mox"}, "\xFE Option --json needs -l or -t\r\n"},
        {{"-d", "--json", "test.mox"}, "\xFE Options -d and --json can't be used together\r\n"},
        {{"-l", "-i", "", "test.mox"}, "\xFE Option -i needs a pattern, not an empty one\r\n"},
        {{"-t", "-x"}, "\xFE Option -x needs a pattern\r\n"},
        {{"-d", "--here", "test.mox"}, "\xFE Options -d and --here can't be used together\r\n"},
        {{"--here", "-t", "test.mox"}, "\xFE Options --here and -t can't be used together\r\n"},
        {{"-d"}, none},
        {{"--"}, none},
        {{"--hold"}, none},
    };
    for (auto& c : cases) {
        Fixture f = pack_of({{"A.TXT", "a"}});
        RunResult r = run_tolvex(c.args, "", f.dir);
        // With -p and --json standard output is for data alone: the
        // message goes to standard error.
        bool aside = c.args[0] == "-p" || c.args[0] == "-po" || c.args[0] == "--json" ||
                     (c.args.size() > 1 && c.args[1] == "--json");
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_EQ(aside ? r.err : r.out, banner_text + c.message + usage_end) << c.args[0];
        EXPECT_EQ(aside ? r.out : r.err, "") << c.args[0];
        EXPECT_EQ(list_dir(f.dir), (std::vector<std::string>{"out", "test.mox"})) << c.args[0];
    }
    // With no argument at all, the usage is 1.2.0's (tests/golden).
    EXPECT_EQ(run_tolvex({}).out, banner_text + "Usage: Tolvex <MOXNAME>\r\n\r\n");
}

TEST(Options, HelpAndVersion) {
    for (std::vector<std::string> args : {std::vector<std::string>{"-h"}, {"--help"},
                                          {"-dh", "test.mox"}, {"--help", "-x"}}) {
        RunResult r = run_tolvex(args);
        EXPECT_EQ(r.status, 0) << args[0];
        EXPECT_EQ(r.out.compare(0, banner_text.size() + usage_line.size(), banner_text + usage_line), 0)
            << r.out;
        for (const char* o : {"\r\n  -l ", "\r\n  -t ", "\r\n  -d ", "\r\n  -o ", "\r\n  -n ", "\r\n  -r ",
                              "\r\n  --here ", "\r\n  --hold ", "\r\n  -h, --help ", "\r\n  --version ", "\r\n  -- "})
            EXPECT_NE(r.out.find(o), std::string::npos) << o;
        EXPECT_EQ(r.err, "");
    }
    // "/?" asks for help where the system's own programs take it so; here
    // it is a path.
    RunResult slash = run_tolvex({"/?"});
    EXPECT_EQ(slash.status, under_wine ? 0 : 2);
    std::string begins = banner_text + (under_wine ? usage_line : "\xFE Unable to open '/?'");
    EXPECT_EQ(slash.out.substr(0, begins.size()), begins);
    RunResult v = run_tolvex({"--version"});
    EXPECT_EQ(v.status, 0);
    EXPECT_EQ(v.out, "Tolvex " TOLVEX_VERSION "\r\n");
}

// ---- --hold: the last line on the terminal and the wait for a key.

const std::string press = " Press any key to close this window.";

LINUX_ONLY_TEST(Hold, TheLastLineSaysWhereTheFilesWentAndWaitsForAKey) {
    std::string dir = scratch_dir();
    write_file(dir + "/GAMES.MOX", make_pack("", "TESTER", {{"A.TXT", "a"}}));
    char* real = realpath(dir.c_str(), nullptr);
    std::string full = real;
    free(real);
    struct { std::vector<std::string> args; std::string line; int status; } cases[] = {
        {{"--hold", "-d", "GAMES.MOX"}, "Files extracted to " + full + "/GAMES." + press, 0},
        {{"-n", "--hold", "GAMES.MOX", "GAMES"}, "No file was extracted." + press, 0},
        {{"--hold", "-x"}, "No file was extracted." + press, 1},
        {{"--hold", "-l", "GAMES.MOX"}, "No file was extracted." + press, 0},
    };
    for (auto& c : cases) {
        PtyRun r = pty_start(c.args, dir);
        ASSERT_TRUE(pty_wait_for(r, c.line)) << r.seen;
        usleep(200000);
        struct termios mode;
        ASSERT_EQ(tcgetattr(r.slave, &mode), 0);
        EXPECT_EQ(mode.c_lflag & (ICANON | ECHO), 0u) << "the key is read raw";
        pty_type(r, "\x1b[A");  // a cursor key, whole
        EXPECT_EQ(pty_finish(r), c.status) << c.line;
        EXPECT_EQ(r.seen.substr(r.seen.size() - c.line.size() - 3), c.line + "\r\r\n");
        ASSERT_EQ(tcgetattr(r.slave, &mode), 0);
        EXPECT_NE(mode.c_lflag & ICANON, 0u) << "the terminal as it was";
    }
}

LINUX_ONLY_TEST(Hold, AnEndingSignalAtTheLineKeepsTheRunsStatus) {
    std::string dir = scratch_dir();
    write_file(dir + "/CUT.MOX", pack_bytes(cut));
    for (int sig : {SIGTERM, SIGHUP}) {
        PtyRun r = pty_start({"--hold", "-do", "CUT.MOX"}, dir);
        ASSERT_TRUE(pty_wait_for(r, press)) << r.seen;
        kill(r.pid, sig);
        EXPECT_EQ(pty_finish(r), 3) << sig;
        struct termios mode;
        ASSERT_EQ(tcgetattr(r.slave, &mode), 0);
        EXPECT_NE(mode.c_lflag & ICANON, 0u);
    }
}

// The directory's name comes from the pack's: it is drawn as every message
// draws a name, in code page 437's glyphs (a character that has none as
// "?"), so no byte of it acts on the terminal.
LINUX_ONLY_TEST(Hold, TheFolderIsDrawnAsTheMessagesDrawIt) {
    struct { std::string pack; std::string drawn; } cases[] = {
        {"E\x1b[2J\a.MOX", "E\u2190[2J\u2022"},
        {"L\nF\r.MOX", "L\u25D9F\u266A"},
        {"\u20AC\u6F22 \u00D1.MOX", "?? \u00D1"},
    };
    for (auto& c : cases) {
        std::string dir = scratch_dir();
        write_file(dir + "/" + c.pack, make_pack("", "TESTER", {{"A.TXT", "a"}}));
        PtyRun r = pty_start({"--hold", "-d", c.pack}, dir);
        ASSERT_TRUE(pty_wait_for(r, "/" + c.drawn + "." + press)) << r.seen;
        pty_type(r, "q");
        EXPECT_EQ(pty_finish(r), 0);
        EXPECT_EQ(raw_byte_in(r.seen), "");
    }
}

// A folder whose path is longer than PATH_MAX is named by its absolute
// path all the same.
LINUX_ONLY_TEST(Hold, TheFolderIsNamedWholePastPathMax) {
#ifdef TOLVEX_EMULATOR
    GTEST_SKIP() << "under qemu-user the current directory past PATH_MAX is not found";
#endif
    std::string dir = scratch_dir();
    char* real = realpath(dir.c_str(), nullptr);
    std::string full = real;
    free(real);
    int back = open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(back, 0);
    ASSERT_EQ(chdir(dir.c_str()), 0);
    std::string part(200, 'd');
    while (full.size() <= PATH_MAX) {
        ASSERT_EQ(mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(chdir(part.c_str()), 0);
        full += "/" + part;
    }
    write_file("G.MOX", make_pack("", "TESTER", {{"A.TXT", "a"}}));
    PtyRun r = pty_start({"--hold", "-d", "G.MOX"}, "");
    ASSERT_EQ(fchdir(back), 0);
    (void)close(back);
    std::string line = "Files extracted to " + full + "/G." + press;
    ASSERT_TRUE(pty_wait_for(r, line)) << r.seen.substr(0, 200);
    pty_type(r, "q");
    EXPECT_EQ(pty_finish(r), 0);
}

// The desktop entry ends the options before the files' names, so a file
// named like an option is a pack all the same, and takes every file
// selected (%F): each pack goes into the folder beside it, in one run.
LINUX_ONLY_TEST(Hold, TheDesktopEntryTakesAnyNamesAsPacks) {
    std::string entry = read_file(SOURCE_DIR "/packaging/linux/tolvex.desktop");
    size_t at = entry.find("\nExec=");
    ASSERT_NE(at, std::string::npos);
    std::string exec = entry.substr(at + 6, entry.find('\n', at + 1) - at - 6);
    std::vector<std::string> args;
    for (size_t i = 0; i <= exec.size();) {
        size_t blank = std::min(exec.find(' ', i), exec.size());
        std::string word = exec.substr(i, blank - i);
        if (word == "%F") {
            args.push_back("-x.mox");
            args.push_back("sub/-y.mox");
        } else {
            args.push_back(word);
        }
        i = blank + 1;
    }
    ASSERT_EQ(args.front(), "tolvex");
    args.erase(args.begin());
    std::string dir = scratch_dir();
    ASSERT_EQ(mkdir((dir + "/sub").c_str(), 0755), 0);
    write_file(dir + "/-x.mox", make_pack("", "TESTER", {{"A.TXT", "a"}}));
    write_file(dir + "/sub/-y.mox", make_pack("", "TESTER", {{"B.TXT", "b"}}));
    RunResult r = run_tolvex(args, "", dir);
    EXPECT_EQ(r.status, 0) << exec;
    EXPECT_EQ(read_file(dir + "/-x/A.TXT"), "a") << exec;
    EXPECT_EQ(read_file(dir + "/sub/-y/B.TXT"), "b") << exec;
}

// Without a terminal nothing waits, and the run is the plain one.
LINUX_ONLY_TEST(Hold, WithoutATerminalNothingWaits) {
    Fixture f = pack_of({{"A.TXT", "a"}});
    RunResult held = run_tolvex({"--hold", "-o", "test.mox", "out"}, "", f.dir);
    RunResult plain = run_tolvex({"test.mox", "out"}, "s", f.dir);
    EXPECT_EQ(held.status, 0);
    EXPECT_EQ(held.out, plain.out);
    EXPECT_EQ(held.err, "");
}

}  // namespace
