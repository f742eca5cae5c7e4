// Names between code page 437 and UTF-8: stored names are created under
// their UTF-8 form, command-line paths reach the file system as given, and
// every message shows code page 437 text.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

struct NameFixture {
    std::string dir;  // holds the pack
    std::string pack;
};

static NameFixture names_pack(const std::vector<PackEntry>& entries) {
    NameFixture f;
    f.dir = scratch_dir();
    f.pack = f.dir + "/test.mox";
    write_file(f.pack, make_pack("", "TESTER", entries));
    return f;
}

static std::string extracting(const std::string& shown_dest) {
    return banner_text + packed_by + "\xFE Extracting to " + shown_dest + sep + "\r\n";
}

static std::string processed(int n) {
    return "\xFE Tolvex: " + std::to_string(n) + " file(s) processed.\r\n";
}

TEST(Names, StoredCp437NamesAreCreatedUnderTheirUtf8Form) {
    struct { std::string stored; std::string name; } cases[] = {
        {"A\xA5O.TXT", "A\u00D1O.TXT"},
        {"NI\xA4O.TXT", "NI\u00F1O.TXT"},
        {"\xA0\x82\xA1\xA2\xA3\x81.TXT", "\u00E1\u00E9\u00ED\u00F3\u00FA\u00FC.TXT"},
        {"\xA8QU\x90.TXT", "\u00BFQU\u00C9.TXT"},
        {"MEDIO\xAB", "MEDIO\u00BD"},
        {"\xC9\xCD\xBB\xBA\xC8\xCD\xBC", "\u2554\u2550\u2557\u2551\u255A\u2550\u255D"},
        {"DOCS\\\xB3\xC4\xC5.BIN", "\u2502\u2500\u253C.BIN"},
        {"\x01\x7F\xFF", "\u263A\u2302\u00A0"},
        {"README.TXT", "README.TXT"},
    };
    std::vector<PackEntry> entries;
    std::vector<std::string> expected;
    for (auto& c : cases) {
        entries.push_back({c.stored, "data of " + c.name});
        expected.push_back(c.name);
    }
    std::sort(expected.begin(), expected.end());
    NameFixture f = names_pack(entries);
    std::string dest = f.dir + "/out";
    mkdir(dest.c_str(), 0755);

    RunResult r = run_tolvex({f.pack, dest});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, extracting(dest) + processed(9));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(list_dir(dest), expected);
    for (auto& c : cases)
        EXPECT_EQ(read_file(dest + "/" + c.name), "data of " + c.name) << c.name;

    // Without a destination, in the current directory all the same.
    std::string here = f.dir + "/here";
    mkdir(here.c_str(), 0755);
    EXPECT_EQ(run_tolvex({f.pack}, "", here).status, 0);
    EXPECT_EQ(list_dir(here), expected);
}

TEST(Names, DestinationsReachTheFileSystemAsGivenAndShowInCp437) {
    struct { std::string name; std::string shown; } cases[] = {
        {"d\u00E9", "d\x82"},
        {"\u20ACuro", "?uro"},
        {"\u6F22\u5B57", "??"},
        {"bad\xFF" "byte", "bad?byte"},
        {"plain-dir", "plain-dir"},
    };
    for (auto& c : cases) {
        if (under_wine && c.name.find('\xFF') != std::string::npos)
            continue;  // Windows has no names that are not Unicode
        NameFixture f = names_pack({{"A\xA5O.TXT", "one"}, {"B.TXT", "two"}});
        std::string dest = f.dir + "/" + c.name;
        ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
        RunResult r = run_tolvex({f.pack, dest});
        EXPECT_EQ(r.status, 0) << c.name;
        EXPECT_EQ(r.out, extracting(f.dir + "/" + c.shown) + processed(2)) << c.name;
        std::vector<std::string> top = {c.name, "test.mox"};
        std::sort(top.begin(), top.end());
        EXPECT_EQ(list_dir(f.dir), top);
        EXPECT_EQ(list_dir(dest), (std::vector<std::string>{"A\u00D1O.TXT", "B.TXT"}));
        EXPECT_EQ(read_file(dest + "/A\u00D1O.TXT"), "one");
    }
}

TEST(Names, TheQuestionIsForTheUtf8NameAndShowsItInCp437) {
    for (const char* answer : {"s", "n"}) {
        NameFixture f = names_pack({{"A\xA5O.TXT", "new"}, {"\xA4.TXT", "created"}});
        std::string dest = f.dir + "/d\u00E9";
        mkdir(dest.c_str(), 0755);
        write_file(dest + "/A\u00D1O.TXT", "old");
        // A file under the raw code page 437 bytes is another name: no
        // question for it, and it is left alone.
        write_file(dest + "/\xA4.TXT", "raw");
        RunResult r = run_tolvex({f.pack, dest}, answer);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, question(f.dir + "/d\x82" + sep + "A\xA5O.TXT")) << answer;
        EXPECT_EQ(r.out, extracting(f.dir + "/d\x82") + processed(2));
        EXPECT_EQ(read_file(dest + "/A\u00D1O.TXT"), *answer == 's' ? "new" : "old");
        EXPECT_EQ(read_file(dest + "/\u00F1.TXT"), "created");
        EXPECT_EQ(read_file(dest + "/\xA4.TXT"), "raw");
    }
}

TEST(Names, EveryMessageShowsCommandLineTextInCp437AndStoredNamesAsStored) {
    // A pack path that can't be opened.
    NameFixture f = names_pack({{"\x90POCA.TXT", "data"}});
    RunResult r = run_tolvex({f.dir + "/pa\u00F1o-\u20AC.mox"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, banner_text + "\xFE Unable to open '" + f.dir + "/pa\xA4o-?.mox'\r\n\r\n");

    // A destination that is missing: the creation fails, then the write.
    std::string missing = f.dir + "/d\u00E9-no";
    r = run_tolvex({f.pack, missing});
    EXPECT_EQ(r.status, 5);
    std::string shown = f.dir + "/d\x82-no" + sep + "\x90POCA.TXT";
    EXPECT_EQ(r.out, extracting(f.dir + "/d\x82-no") + "\xFE Unable to extract " + shown +
                         "\r\n\xFE Error writing file '" + shown + "'\r\n");

    // The pack ends inside the entry's data.
    std::string dest = f.dir + "/d\u00E9";
    mkdir(dest.c_str(), 0755);
    std::string cut = make_pack("", "TESTER", {{"A\xA5O.TXT", "0123456789"}});
    cut.resize(cut.size() - 8);
    write_file(f.pack, cut);
    r = run_tolvex({f.pack, dest});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, extracting(f.dir + "/d\x82") + "\xFE Unexpected end of pack: " + f.dir +
                         "/d\x82" + sep + "A\xA5O.TXT has 2 of 10 bytes\r\n" + processed(1));
    EXPECT_EQ(read_file(dest + "/A\u00D1O.TXT"), "01");

    // A rejected name is shown as stored.
    std::string bad = entry_bytes({"A\xA5O.TXT", "x"});
    bad[1] = 1;
    write_file(f.pack, pack_header_bytes(1, 148, "TESTER") + bad);
    r = run_tolvex({f.pack, dest});
    EXPECT_EQ(r.out, extracting(f.dir + "/d\x82") +
                         "\xFE Bad filename 'A\xA5O.TXT'; skipping file...\r\n" + processed(1));
}

TEST(Names, ThePackUnderTheUtf8NameIsNeverOpenedForWriting) {
    NameFixture f = names_pack({});
    std::string dest = f.dir + "/out";
    mkdir(dest.c_str(), 0755);
    std::string pack = dest + "/\u00D1.MOX";
    write_file(pack, make_pack("", "TESTER", {{"\xA5.MOX", "would overwrite"}}));
    std::string before = read_file(pack);
    RunResult r = run_tolvex({pack, dest}, "s");
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, question(dest + sep + "\xA5.MOX"));
    EXPECT_EQ(r.out, extracting(dest) + "\xFE Unable to extract " + dest + sep + "\xA5.MOX\r\n" +
                         processed(1));
    EXPECT_EQ(read_file(pack), before);
}

// Windows counts a name in UTF-16 units: there these 128 characters fit.
LINUX_ONLY_TEST(Names, ANameTooLongOnceConvertedFailsLikeAnyCreation) {
    // 128 box-drawing bytes take 384 bytes of UTF-8, more than a file name
    // may hold.
    std::string stored(128, '\xC4');
    NameFixture f = names_pack({{stored, ""}, {"NEXT", "n"}});
    std::string dest = f.dir + "/out";
    mkdir(dest.c_str(), 0755);
    RunResult r = run_tolvex({f.pack, dest});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, extracting(dest) + "\xFE Unable to extract " + dest + "/" + stored + "\r\n" +
                         processed(2));
    EXPECT_EQ(list_dir(dest), std::vector<std::string>{"NEXT"});
}

// On a terminal the same text is drawn: the question and the console lines
// show the names rendered, aligned by the characters on screen, while
// redirected standard output keeps code page 437 bytes.
LINUX_ONLY_TEST(NamesTerminal, NamesAreDrawnOnTheTerminalAndKeptInCp437InTheLog) {
    NameFixture f = names_pack({{"A\xA5O.TXT", "new"}, {"\xC9\xCD\xBB", "box"}});
    std::string dest = f.dir + "/d\u00E9";
    mkdir(dest.c_str(), 0755);
    write_file(dest + "/A\u00D1O.TXT", "old");
    std::string log = f.dir + "/log";
    PtyRun r = pty_start({f.pack, "d\u00E9"}, f.dir, log);
    ASSERT_TRUE(pty_wait_for(r, "\u00A1El fichero d\u00E9/A\u00D1O.TXT ya existe! "
                                "\u00BFDesea sobreescribirlo? (s/n) "))
        << r.seen;
    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r), 0);
    // "dé/AÑO.TXT" is 10 characters on screen, so 20 blanks before it.
    EXPECT_NE(r.seen.find(square + " UnPacking d\u00E9/A\u00D1O.TXT ... 3\r" + square +
                          " UnPacked " + std::string(20, ' ') + "d\u00E9/A\u00D1O.TXT    (3 bytes)   \r"),
              std::string::npos)
        << r.seen;
    EXPECT_NE(r.seen.find(square + " UnPacked " + std::string(24, ' ') +
                          "d\u00E9/\u2554\u2550\u2557    (3 bytes)   \r"),
              std::string::npos)
        << r.seen;
    EXPECT_EQ(read_file(log), extracting("d\x82") + processed(2));
    EXPECT_EQ(list_dir(dest), (std::vector<std::string>{"A\u00D1O.TXT", "\u2554\u2550\u2557"}));
    EXPECT_EQ(read_file(dest + "/A\u00D1O.TXT"), "new");
}
