// Making packs with -c: what is made is read back, byte by byte here and
// by the program's own test, and is what was given; whatever the format
// can't hold is refused before anything is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <map>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "packwriter.h"
#include "console/cp437.h"
#include "platform/utf8.h"
#include "support.h"

namespace {

uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

bool zero(const std::string& s, size_t at, size_t n) {
    return s.compare(at, n, std::string(n, '\0')) == 0;
}

struct Read {
    std::string comment;
    std::string packer;
    std::vector<PackEntry> entries;
};

// The pack read as its format says, every byte of it accounted for: the
// ones the format gives no meaning to are zero, each name's checksum is
// sound and its bytes after the NUL zero, and the last entry ends the file.
Read decode(const std::string& p) {
    Read r;
    EXPECT_GE(p.size(), 148u);
    if (p.size() < 148)
        return r;
    EXPECT_EQ(p.substr(2, 6), std::string("--0--\0", 6));
    EXPECT_TRUE(zero(p, 0, 2) && zero(p, 8, 81) && zero(p, 145, 3));
    uint16_t count = static_cast<uint16_t>(static_cast<unsigned char>(p[89]) |
                                           static_cast<unsigned char>(p[90]) << 8);
    uint32_t first = le32(p, 91);
    std::string packer = nibble_swapped(p.substr(95, 50));
    r.packer = packer.substr(0, packer.find('\0'));
    EXPECT_TRUE(zero(packer, r.packer.size(), 50 - r.packer.size()));
    EXPECT_GE(first, 148u);
    EXPECT_LE(first, p.size());
    r.comment = nibble_swapped(p.substr(148, first - 148));
    size_t at = first;
    while (at + 144 <= p.size()) {
        std::string h = p.substr(at, 144);
        std::string name = h.substr(10, 128);
        uint32_t sum = 0;
        for (unsigned char b : name)
            sum += b;
        EXPECT_EQ(le32(h, 0), sum);
        EXPECT_TRUE(zero(h, 8, 2) && zero(h, 138, 6));
        size_t nul = name.find('\0');
        EXPECT_NE(nul, std::string::npos);
        EXPECT_TRUE(zero(name, nul, 128 - nul));
        uint32_t size = le32(h, 4);
        EXPECT_LE(at + 144 + size, p.size());
        r.entries.push_back({name.substr(0, nul), nibble_swapped(p.substr(at + 144, size))});
        at += 144 + size;
    }
    EXPECT_EQ(at, p.size()) << "the last entry ends the pack";
    EXPECT_EQ(count, r.entries.size());
    return r;
}

// Code page 437 text as a test's output draws it, in UTF-8; its line ends
// act.
std::string drawn(const std::string& cp437) {
    std::string out;
    for (unsigned char b : cp437) {
        if (b == '\r' || b == '\n' || (b >= 0x20 && b < 0x7F)) {
            out += static_cast<char>(b);
        } else {
            char u[utf8_max];
            out.append(u, utf8_put(cp437_to_unicode[b], u));
        }
    }
    return out;
}

// What -t shows of each entry, in order: its base name, quoted where it
// holds a blank or a quote, and its size.
std::string tested_lines(const std::vector<PackEntry>& entries) {
    std::string lines;
    for (const PackEntry& e : entries) {
        std::string base = e.stored_name.substr(e.stored_name.find_last_of('\\') + 1);
        if (base.empty() || base.find_first_of(" \"\xFF") != std::string::npos) {
            std::string q = "\"";
            for (char c : base)
                q += c == '"' ? std::string(2, c) : std::string(1, c);
            base = q + "\"";
        }
        char line[300];
        snprintf(line, sizeof line, "\xFE Tested %30s    (%zu bytes)\r\n", base.c_str(),
                 e.data.size());
        lines += line;
    }
    return drawn(lines);
}

// The pack made, read by the program's own test: every entry sound, with
// the names and sizes given, and nothing left in its folder but the pack.
void expect_tested(const std::string& pack, const std::vector<PackEntry>& given) {
    RunResult t = run_tolvex({"-t", under_wine ? windows_path(pack) : pack});
    EXPECT_EQ(t.status, 0) << t.out;
    EXPECT_NE(t.out.find(tested_lines(given) + "\u25A0 Tolvex: " + std::to_string(given.size()) +
                         " file(s) tested"),
              std::string::npos)
        << t.out;
}

// No file of the run's own is left beside where the pack would be.
void expect_no_temporary(const std::string& dir) {
    for (const std::string& n : list_dir(dir))
        EXPECT_EQ(n.find(".tolvex-"), std::string::npos) << n;
}

// Parts of names: ASCII, blanks, dots, and characters of code page 437
// given in UTF-8, each with its stored byte.
struct Piece {
    const char* utf8;
    const char* cp437;
};
const Piece pieces[] = {{"a", "a"},         {"Z", "Z"},         {"7", "7"},
                        {" ", " "},         {".", "."},         {"-", "-"},
                        {"_", "_"},         {"\xC3\xA9", "\x82"}, {"\xC3\xB1", "\xA4"},
                        {"\xC3\x9C", "\x9A"}, {"\xC3\x9F", "\xE1"}, {"\xE2\x94\x82", "\xB3"}};

struct Named {
    std::string utf8;
    std::string stored;
};

Named random_name(std::mt19937& rng) {
    Named n;
    int len = 1 + static_cast<int>(rng() % 12);
    for (int i = 0; i < len; i++) {
        const Piece& p = pieces[rng() % (sizeof pieces / sizeof pieces[0])];
        n.utf8 += p.utf8;
        n.stored += p.cp437;
    }
    // Windows drops a trailing dot or blank from the name it opens.
    char last = n.utf8.back();
    if (n.utf8 == "." || n.utf8 == ".." || (under_wine && (last == '.' || last == ' ')))
        return random_name(rng);
    return n;
}

std::string random_bytes(std::mt19937& rng, size_t n) {
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(rng());
    return s;
}

// A tree of folders and files under root/top; the entries a pack of top
// holds, in the byte order of their names at each level.
void random_tree(std::mt19937& rng, const std::string& dir, const std::string& stored, int depth,
                 std::map<std::string, PackEntry>* files) {
    int n = 1 + static_cast<int>(rng() % 5);
    for (int i = 0; i < n; i++) {
        Named name = random_name(rng);
        std::string path = dir + "/" + name.utf8;
        if (path_exists(path))
            continue;
        std::string s = stored + "\\" + name.stored;
        if (depth < 3 && rng() % 3 == 0) {
            mkdir(path.c_str(), 0755);
            random_tree(rng, path, s, depth + 1, files);
            continue;
        }
        // Mostly small, some empty, a few around the 2 MiB the program
        // reads in at a time.
        static const size_t sizes[] = {0, 1, 143, 16000, 70000, 2097152, 2097153, 3500000};
        size_t size = rng() % 2 == 0 ? rng() % 5000 : sizes[rng() % 8];
        std::string data = random_bytes(rng, size);
        write_file(path, data);
        (*files)[path] = {s, data};
    }
}

std::vector<PackEntry> in_walk_order(const std::map<std::string, PackEntry>& files) {
    // The walk's order is that of the names at each level: a path's order,
    // with the separator before every other byte.
    std::vector<std::pair<std::string, PackEntry>> all;
    for (const auto& f : files) {
        std::string key = f.first;
        for (char& c : key)
            if (c == '/')
                c = '\x01';
        all.push_back({key, f.second});
    }
    std::sort(all.begin(), all.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<PackEntry> order;
    for (const auto& a : all)
        order.push_back(a.second);
    return order;
}

TEST(Make, RandomTreesComeBackEntryForEntry) {
    struct Case {
        const char* what;
        std::vector<std::string> comment_args;
        std::string comment;  // as stored
    };
    std::string long_comment(50000, '\0');
    std::mt19937 crng(7);
    for (char& c : long_comment)
        c = static_cast<char>(crng());
    const Case cases[] = {
        {"no comment", {}, ""},
        {"a comment of 50,000 bytes, from a file", {"--comment-file", "comment.bin"}, long_comment},
        {"a comment in UTF-8", {"--comment", "\xC2\xA1Hola!\nA\xC3\x91O \xE2\x96\xA0"},
         "\xAD" "Hola!\nA\xA5O \xFE"},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::mt19937 rng(seed++);
        std::string dir = scratch_dir();
        write_file(dir + "/comment.bin", long_comment);
        mkdir((dir + "/top").c_str(), 0755);
        std::map<std::string, PackEntry> files;
        random_tree(rng, dir + "/top", "top", 0, &files);
        // A file given alone, before the folder, stored under its path.
        std::string loose = random_bytes(rng, 3000);
        mkdir((dir + "/lone").c_str(), 0755);
        write_file(dir + "/lone/loose.bin", loose);

        std::vector<PackEntry> given = {{"lone\\loose.bin", loose}};
        for (const PackEntry& e : in_walk_order(files))
            given.push_back(e);
        std::vector<std::string> args = {"-c"};
        args.insert(args.end(), c.comment_args.begin(), c.comment_args.end());
        args.insert(args.end(), {"new.mox", "./lone//loose.bin", "top/"});
        RunResult r = run_tolvex(args, "", dir);
        ASSERT_EQ(r.status, 0) << r.out;

        std::string pack = read_file(dir + "/new.mox");
        Read back = decode(pack);
        EXPECT_EQ(back.comment, c.comment);
        EXPECT_EQ(back.packer, "Tolvex 1.x");
        ASSERT_EQ(back.entries.size(), given.size());
        for (size_t i = 0; i < given.size(); i++) {
            EXPECT_EQ(back.entries[i].stored_name, given[i].stored_name) << i;
            EXPECT_TRUE(back.entries[i].data == given[i].data) << given[i].stored_name;
        }
        expect_tested(dir + "/new.mox", given);
        expect_no_temporary(dir);
    }
}

TEST(Make, ThePackerAndTheLimitsThemselves) {
    std::string dir = scratch_dir();
    std::string name127(127, 'n');
    mkdir((dir + "/d").c_str(), 0755);
    std::string name125(125, 'n');  // d\ and 125 bytes: 127
    write_file(dir + "/d/" + name125, "x");
    write_file(dir + "/e", "");
    std::string comment(50000, 'c');
    write_file(dir + "/comment", comment);
    std::string packer(50, 'P');
    RunResult r = run_tolvex({"-c", "--packer", packer, "--comment-file", "comment", "p.mox",
                              "d", "e"},
                             "", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    Read back = decode(read_file(dir + "/p.mox"));
    EXPECT_EQ(back.packer, packer);
    EXPECT_EQ(back.comment, comment);
    ASSERT_EQ(back.entries.size(), 2u);
    EXPECT_EQ(back.entries[0].stored_name, "d\\" + name125);
    EXPECT_EQ(back.entries[1].stored_name, "e");
    expect_tested(dir + "/p.mox", back.entries);

}

// Windows's command line holds 32,767 characters, too few for this.
LINUX_ONLY_TEST(Make, AsManyEntriesAsTheCountHolds) {
    // One empty file given 65,535 times.
    std::string dir = scratch_dir();
    write_file(dir + "/e", "");
    std::vector<std::string> args = {"-c", "many.mox"};
    args.insert(args.end(), 65535, "e");
    RunResult r = run_tolvex(args, "", dir);
    ASSERT_EQ(r.status, 0) << r.out.substr(r.out.size() - 300);
    RunResult t = run_tolvex({"-t", dir + "/many.mox"});
    EXPECT_EQ(t.status, 0);
    EXPECT_NE(t.out.find("\u25A0 Tolvex: 65535 file(s) tested, 0 bytes."), std::string::npos);
}

TEST(Make, WhatAPackCantHoldIsRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // after -c and the new pack's name
        std::string message;
        bool linux_only = false;  // a name Windows can't have, or a FIFO
    };
    std::string dir = scratch_dir();
    write_file(dir + "/f", "data");
    mkdir((dir + "/d").c_str(), 0755);
    write_file(dir + "/d/" + std::string(126, 'n'), "");  // d\ and 126: 128
    std::string abs = dir + "/f";
    write_file(dir + "/comment", std::string(50001, 'c'));
    // A file of 4 GiB, all of it a hole.
    int fd = open((dir + "/huge").c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(ftruncate(fd, 0x100000000LL), 0);
    close(fd);
    mkfifo((dir + "/fifo").c_str(), 0644);
    for (const char* odd : {"a\x01" "b", "a\nb", "\xE2\x98\xBA", "\x7F", "\xFF" "x", "a\\b",
                            "\xE6\xBC\xA2.txt"})
        write_file(dir + "/" + odd, "odd");
    mkdir((dir + "/ctl").c_str(), 0755);
    write_file(dir + "/ctl/bell\x07", "");
    mkdir((dir + "/clash").c_str(), 0755);
    write_file(dir + "/clash/readme.txt", "1");
    write_file(dir + "/clash/README.TXT", "2");
    write_file(dir + "/clash/longname1.doc", "3");
    write_file(dir + "/clash/longname2.doc", "4");

    const std::string cant = "\xFE Can't pack ";
    const Case cases[] = {
        {"a stored name of 128 bytes", {"d"}, cant + "d" + sep + std::string(126, 'n') +
                                                  ": a stored name holds at most 127 bytes"},
        {"a file of 4 GiB", {"huge"}, cant + "huge: a pack holds files of less than 4 GiB"},
        {"an absolute path", {abs}, cant + abs + ": an absolute path"},
        {"a climb out", {"d/../f"}, cant + "d/../f: a \"..\" in the path"},
        {"a climb from the start", {"../x"}, cant + "../x: a \"..\""},
        {"a missing file", {"nowhere"}, cant + "nowhere: no such file or folder"},
        {"a FIFO", {"fifo"}, cant + "fifo: neither a file nor a folder", true},
        {"a control byte", {"a\x01" "b"}, cant + "a\x01" "b: its name has a control character", true},
        {"a line feed", {"a\nb"}, "a control character", true},
        {"a control byte's glyph", {"\xE2\x98\xBA"}, "a control character"},
        {"DEL", {"\x7F"}, "a control character", true},
        {"a control byte in a walked folder", {"ctl"}, cant + "ctl/bell\x07", true},
        {"a byte that is not UTF-8", {"\xFF" "x"}, "a character that code page 437 lacks", true},
        {"a character code page 437 lacks", {"\xE6\xBC\xA2.txt"},
         "?.txt: its name has a character that code page 437 lacks"},
        {"a backslash in a name", {"a\\b"}, "a backslash", true},
        {"a comment of 50,001 bytes", {"--comment-file", "comment", "n.mox", "f"},
         "\xFE Can't make n.mox: a comment holds at most 50000 bytes"},
        {"a comment with a character code page 437 lacks", {"--comment", "\xE2\x82\xAC", "n.mox", "f"},
         "\xFE Can't make n.mox: the comment has a character that code page 437 lacks"},
        {"a packer's name of 51 bytes", {"--packer", std::string(51, 'P'), "n.mox", "f"},
         "a packer's name holds at most 50 bytes"},
        {"a DOS name's clash", {"--dos-names", "n.mox", "clash"},
         cant + "clash" + sep + "readme.txt: clash" + sep +
             "README.TXT is stored as CLASH\\README.TXT too"},
        {"a clash of long names cut", {"--dos-names", "n.mox", "clash/longname1.doc",
                                       "clash/longname2.doc"},
         "is stored as CLASH\\LONGNAME.DOC too"},
        {"every refusal said", {"nowhere", "d/../f"}, "d/../f: a \"..\" in the path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (under_wine && c.linux_only)
            continue;
        // The make options come before the new pack's name; the others are
        // the files after "n.mox".
        std::vector<std::string> args = {"-c"};
        if (c.args[0].compare(0, 2, "--") != 0)
            args.push_back("n.mox");
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunResult r = run_tolvex(args, "", dir);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Packed"), std::string::npos) << r.out;
        EXPECT_FALSE(path_exists(dir + "/n.mox"));
        expect_no_temporary(dir);
    }
}

TEST(Make, AnExistingPackIsReplacedOnlyWithO) {
    std::string dir = scratch_dir();
    write_file(dir + "/f", "new data");
    write_file(dir + "/old.mox", "what was there");
    RunResult r = run_tolvex({"-c", "old.mox", "f"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\xFE Can't make old.mox: it exists; -o replaces it"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/old.mox"), "what was there");

    r = run_tolvex({"-co", "old.mox", "f"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(read_file(dir + "/old.mox"), make_pack("", "Tolvex 1.x", {{"f", "new data"}}));
    expect_no_temporary(dir);

    // The pack itself, met in a folder that is packed, is left out.
    mkdir((dir + "/d").c_str(), 0755);
    write_file(dir + "/d/a", "a");
    r = run_tolvex({"-c", "d/self.mox", "d"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    r = run_tolvex({"-co", "d/self.mox", "d"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\xFE Leaving out d" + sep + "self.mox: it is the pack being made"),
              std::string::npos);
    EXPECT_EQ(read_file(dir + "/d/self.mox"), make_pack("", "Tolvex 1.x", {{"d\\a", "a"}}));

    // A folder is never replaced.
    mkdir((dir + "/folder.mox").c_str(), 0755);
    r = run_tolvex({"-co", "folder.mox", "f"}, "", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("\xFE Can't make folder.mox: a folder or a device is there"),
              std::string::npos);
}

TEST(Make, DosNamesAreCutAsTheDosBuildCutsThem) {
    struct Case {
        std::string given;
        std::string stored;
        bool linux_only;  // a name Windows can't have
    } cases[] = {
        {"readme.txt", "README.TXT", false},
        {"Long File Name.text", "LONG_FIL.TEX", false},
        {"a+b;c=d,e[f].tar.gz", "A_B_C_D_.TAR", false},
        {"aux.txt", "AUX_.TXT", true},
        {"what?.txt", "WHAT_.TXT", true},
        {"dir one/sub.folder.x/a\xC3\xB1o.txt", "DIR_ONE\\SUB.FOL\\A\xA4O.TXT", false},
        {"trail.", "TRAIL", true},
        {"c:d", "C_D", true},
    };
    std::string dir = scratch_dir();
    std::vector<std::string> args = {"-c", "--dos-names", "dos.mox"};
    std::vector<PackEntry> want;
    std::vector<std::string> shown;
    for (const Case& c : cases) {
        if (under_wine && c.linux_only)
            continue;
        shown.push_back(c.given);
        std::string path = dir + "/" + c.given;
        for (size_t at = path.find('/', dir.size() + 1); at != std::string::npos;
             at = path.find('/', at + 1))
            mkdir(path.substr(0, at).c_str(), 0755);
        write_file(path, c.given);
        args.push_back(c.given);
        want.push_back({c.stored, c.given});
    }
    RunResult r = run_tolvex(args, "", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    Read back = decode(read_file(dir + "/dos.mox"));
    ASSERT_EQ(back.entries.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(back.entries[i].stored_name, want[i].stored_name) << shown[i];
        EXPECT_EQ(back.entries[i].data, want[i].data);
    }
}

TEST(Make, TheOptionsOfCAreItsAlone) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--comment", "x", "p.mox"}, "\xFE Option --comment is for -c\r\n"},
        {{"-l", "--dos-names", "p.mox"}, "\xFE Option --dos-names is for -c\r\n"},
        {{"-c", "p.mox"}, "\xFE Option -c needs the files to pack after the new pack's name\r\n"},
        {{"-cn", "p.mox", "f"}, "\xFE Options -c and -n can't be used together\r\n"},
        {{"-ct", "p.mox", "f"}, "\xFE Options -c and -t can't be used together\r\n"},
        {{"-c", "--packer"}, "\xFE Option --packer needs a value\r\n"},
    };
    std::string dir = scratch_dir();
    for (const Case& c : cases) {
        RunResult r = run_tolvex(c.args, "", dir);
        EXPECT_EQ(r.status, 1) << c.args[0];
        EXPECT_NE(r.out.find(c.message + "Usage: Tolvex"), std::string::npos) << r.out;
        EXPECT_TRUE(list_dir(dir).empty());
    }
    // A value is never taken for an option, help's -h included.
    write_file(dir + "/f", "");
    RunResult r = run_tolvex({"-c", "--comment", "-h", "p.mox", "f"}, "", dir);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(decode(read_file(dir + "/p.mox")).comment, "-h");
}

// Links as Linux has them: one to a file is the file, one to a folder met
// in a walk is left out, said, since it may lead back into the walk.
LINUX_ONLY_TEST(Make, LinksAreFollowedToFilesNeverToFolders) {
    std::string dir = scratch_dir();
    mkdir((dir + "/d").c_str(), 0755);
    write_file(dir + "/d/file", "data");
    ASSERT_EQ(symlink("file", (dir + "/d/to-file").c_str()), 0);
    ASSERT_EQ(symlink("..", (dir + "/d/up").c_str()), 0);
    RunResult r = run_tolvex({"-c", "l.mox", "d"}, "", dir);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("\xFE Leaving out d/up: a link to a folder\r\n"), std::string::npos);
    EXPECT_EQ(read_file(dir + "/l.mox"),
              make_pack("", "Tolvex 1.x", {{"d\\file", "data"}, {"d\\to-file", "data"}}));
}

}  // namespace
