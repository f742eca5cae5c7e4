// Making a pack again: -l --json --exact, the files extracted, then -c
// --from gives the pack back byte for byte, damaged ones too; a changed
// file gives its entry its new bytes and size and nothing else; and every
// listing or folder --from can't take is refused before anything is
// written.
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

void expect_no_temporary(const std::string& dir) {
    for (const std::string& n : list_dir(dir))
        EXPECT_EQ(n.find(".tolvex-"), std::string::npos) << n;
}

std::string random_bytes(std::mt19937& g, size_t n) {
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(g());
    return s;
}

void put_random(std::mt19937& g, std::string& s, size_t at, size_t n) {
    for (size_t i = 0; i < n; i++)
        s[at + i] = static_cast<char>(g());
}

// A pack as packers and damage leave them: bytes the format gives no
// meaning to that are not zero, bytes after a name's NUL, a packer's name
// with bytes after its NUL, a count that is wrong, a comment offset below
// the header or past the comment's limit, names that fail their checksum
// or can't be made here, a size past the end, bytes after the last entry,
// and the pack cut anywhere past its signature. *what says which.
std::string random_pack(std::mt19937& g, std::string* what) {
    auto chance = [&g](int in) { return g() % in == 0; };
    std::string comment;
    uint32_t offset_shift = 0;
    bool below = false;
    if (chance(8)) {
        comment = random_bytes(g, 50000);
        offset_shift = 1 + g() % 100000;
        *what += " comment-past-limit";
    } else if (chance(8)) {
        below = true;
        *what += " offset-below-header";
    } else {
        comment = random_bytes(g, chance(3) ? 0 : g() % 3000);
    }
    int n = static_cast<int>(g() % 7);
    std::string h = pack_header_bytes(static_cast<uint16_t>(n), 0, "PK");
    put_le32(h, 91, below ? g() % 148 : static_cast<uint32_t>(148 + comment.size() + offset_shift));
    if (chance(2)) {
        put_random(g, h, 0, 2);
        put_random(g, h, 8, 81);
        put_random(g, h, 145, 3);
        *what += " header-junk";
    }
    if (chance(3)) {
        put_random(g, h, 98, 47);  // after "PK" and a NUL
        h[97] = '\0';
        *what += " packer-junk";
    }
    if (chance(4)) {
        put_le16(h, 89, static_cast<uint16_t>(g()));
        *what += " count";
    }
    std::string p = h + nibble_swapped(comment);
    for (int i = 0; i < n; i++) {
        std::string name;
        int kind = static_cast<int>(g() % 12);
        static const char* const unusable[] = {"", ".", "..", "DIR\\"};
        if (kind == 0) {
            name = unusable[g() % 4];
            *what += " unusable-name";
        } else if (kind == 1) {
            // 357 bytes in UTF-8: too long for Linux, one of its own on Windows.
            name = std::string(118, '\xDB') + std::to_string(i);
            *what += " long-name";
        } else {
            std::string part = random_bytes(g, g() % 3);
            for (char& c : part)
                if (c == '\0' || c == '\\' || c == '/')
                    c = 'q';
            name = (chance(2) ? "D" + std::to_string(g() % 3) + "\\" : "") + part + "F" +
                   std::to_string(i) + ".BIN";
        }
        size_t size = chance(12) ? 2500000 + g() % 100 : chance(3) ? 0 : g() % 20000;
        // A run ends at the data of a file it can't make (as 1.2.0 did), so
        // the files after it are not there: such an entry is empty, or its
        // name fails its checksum (below), or it comes last.
        if (kind <= 1 && i + 1 < n && g() % 2 == 0)
            size = 0;
        std::string e = entry_bytes({name, random_bytes(g, size)});
        if (chance(3)) {
            put_random(g, e, 8, 2);
            put_random(g, e, 138, 6);
            *what += " entry-junk";
        }
        if (chance(4) && name.size() + 1 < 128) {
            put_random(g, e, 10 + name.size() + 1, 127 - name.size());
            uint32_t sum = 0;
            for (size_t k = 10; k < 138; k++)
                sum += static_cast<unsigned char>(e[k]);
            put_le32(e, 0, sum & 0xFFFF);
            *what += " after-nul";
        }
        int bad = kind <= 1 && size > 0 && i + 1 < n ? 0 : static_cast<int>(g() % 10);
        if (bad == 0) {
            e[0] = static_cast<char>(e[0] + 1);
            *what += " bad-checksum";
        } else if (bad == 1) {
            e[3] = '\x01';
            *what += " checksum-high-bits";
        } else if (bad == 2) {
            e[0] = static_cast<char>(e[0] + 1);
            put_le32(e, 4, 0xFFFFFFF0u);
            *what += " bad-checksum-size-past-end";
        }
        p += e;
    }
    if (chance(4)) {
        p += random_bytes(g, 1 + g() % 143);
        *what += " tail";
    }
    if (chance(4)) {
        p.resize(8 + g() % (p.size() - 7));
        *what += " cut";
    }
    return p;
}

struct Remade {
    int list_status;
    int status;
    std::string out;
    std::string pack;
};

// The pack dir/p.mox listed, extracted into dir/out, and made again as
// dir/new.mox.
Remade list_extract_remake(const std::string& dir, const std::vector<std::string>& change = {}) {
    Remade r;
    RunResult l = run_tolvex({"-l", "--json", "--exact", "p.mox"}, "", dir);
    r.list_status = l.status;
    write_file(dir + "/list.json", l.out);
    mkdir((dir + "/out").c_str(), 0755);
    run_tolvex({"-o", "p.mox", "out"}, "", dir);
    for (size_t i = 0; i + 1 < change.size(); i += 2)
        write_file(dir + "/out/" + change[i], change[i + 1]);
    RunResult m = run_tolvex({"-c", "--from", "list.json", "new.mox", "out"}, "", dir);
    r.status = m.status;
    r.out = m.out;
    if (path_exists(dir + "/new.mox"))
        r.pack = read_file(dir + "/new.mox");
    return r;
}

TEST(Remake, RandomPacksValidAndDamagedComeBackByteForByte) {
    for (unsigned seed = 1; seed <= 200; seed++) {
        std::mt19937 g(seed);
        std::string what;
        std::string original = random_pack(g, &what);
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + what);
        std::string dir = scratch_dir();
        write_file(dir + "/p.mox", original);
        Remade r = list_extract_remake(dir);
        EXPECT_TRUE(r.list_status == 0 || r.list_status == 3) << r.list_status;
        ASSERT_EQ(r.status, 0) << r.out;
        EXPECT_TRUE(r.pack == original) << r.pack.size() << " bytes made of " << original.size();
        expect_no_temporary(dir);
    }
}

TEST(Remake, AChangedFileTakesItsNewBytesAndSizeAndNothingElseChanges) {
    std::mt19937 g(99);
    std::string a = random_bytes(g, 3000);
    std::string b = random_bytes(g, 20000);
    std::string c = random_bytes(g, 10);
    std::string comment = "kept \x01\xFE";
    std::string p = make_pack(comment, "TESTER", {{"A.BIN", a}, {"S\\B.BIN", b}, {"C.BIN", c}});
    // Junk where the format gives no meaning, which must stay.
    put_random(g, p, 8, 81);
    size_t second = 148 + comment.size() + 144 + a.size();
    put_random(g, p, second + 138, 6);
    std::string dir = scratch_dir();
    write_file(dir + "/p.mox", p);

    std::string longer = random_bytes(g, 70001);
    Remade r = list_extract_remake(dir, {"B.BIN", longer});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string want = p.substr(0, second + 144) + nibble_swapped(longer) +
                       p.substr(second + 144 + b.size());
    put_le32(want, second + 4, static_cast<uint32_t>(longer.size()));
    EXPECT_TRUE(r.pack == want);

    // The file of an entry the pack ended inside: as it was, the entry
    // stays cut; changed, it is whole with its new size.
    std::string cut = p.substr(0, p.size() - 4);
    for (bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "cut, changed" : "cut, as it was");
        std::string d = scratch_dir();
        write_file(d + "/p.mox", cut);
        Remade rc = list_extract_remake(d, changed ? std::vector<std::string>{"C.BIN", "new"}
                                                   : std::vector<std::string>{});
        EXPECT_EQ(rc.list_status, 3);
        ASSERT_EQ(rc.status, 0) << rc.out;
        std::string expect = cut;
        if (changed) {
            expect = p.substr(0, p.size() - c.size()) + nibble_swapped("new");
            put_le32(expect, p.size() - c.size() - 144 + 4, 3);
        }
        EXPECT_TRUE(rc.pack == expect);
    }
}

// Entries whose files a run makes under one name: the listing keeps the
// data of all but the first, and the folder's file must be the first's, as
// a run with -n leaves it (its SHA-256 in the listing tells).
TEST(Remake, EntriesOfOneFileNameComeBackWhenTheFirstWasKept) {
    std::string p = make_pack("", "TESTER",
                              {{"A\\README.TXT", "first"}, {"B\\README.TXT", "second"},
                               {"read.me", "lower"}, {"README.TXT", "third"}, {"READ.ME", "upper"},
                               {"X.BIN", "x"}});
    for (bool keep_first : {true, false}) {
        SCOPED_TRACE(keep_first ? "extracted with -n" : "extracted with -o");
        std::string dir = scratch_dir();
        write_file(dir + "/p.mox", p);
        RunResult l = run_tolvex({"-l", "--json", "--exact", "p.mox"}, "", dir);
        write_file(dir + "/list.json", l.out);
        mkdir((dir + "/out").c_str(), 0755);
        run_tolvex({keep_first ? "-n" : "-o", "p.mox", "out"}, "", dir);
        RunResult m = run_tolvex({"-c", "--from", "list.json", "new.mox", "out"}, "", dir);
        if (keep_first) {
            ASSERT_EQ(m.status, 0) << m.out;
            EXPECT_TRUE(read_file(dir + "/new.mox") == p);
        } else {
            EXPECT_EQ(m.status, 1) << m.out;
            EXPECT_NE(m.out.find("the first of the entries of its name; extract them with -n"),
                      std::string::npos)
                << m.out;
            EXPECT_FALSE(path_exists(dir + "/new.mox"));
        }
    }
}

// The listing of a small pack, as -l --json --exact writes it, and the
// folder of its files.
struct Listed {
    std::string dir;
    std::string json;
};

Listed listed_pack() {
    Listed l;
    l.dir = scratch_dir();
    write_file(l.dir + "/p.mox",
               make_pack("c", "TESTER", {{"A.TXT", "alpha"}, {"B.TXT", "beta"}}));
    RunResult r = run_tolvex({"-l", "--json", "--exact", "p.mox"}, "", l.dir);
    l.json = r.out;
    mkdir((l.dir + "/out").c_str(), 0755);
    run_tolvex({"p.mox", "out"}, "", l.dir);
    return l;
}

std::string replaced(std::string s, const std::string& from, const std::string& to) {
    size_t at = s.find(from);
    if (at != std::string::npos)
        s.replace(at, from.size(), to);
    return s;
}

TEST(Remake, WhatFromCantTakeIsRefusedBeforeAnythingIsWritten) {
    Listed base = listed_pack();
    ASSERT_NE(base.json.find("\"exact\""), std::string::npos) << base.json;
    RunResult plain = run_tolvex({"-l", "--json", "p.mox"}, "", base.dir);
    std::string deep = replaced(base.json, "\"pack\":", "\"x\":" + std::string(40, '[') +
                                                         std::string(40, ']') + ",\"pack\":");
    std::string header_hex = base.json.substr(base.json.find("\"header\":\"") + 10, 288);
    struct Case {
        const char* what;
        std::string listing;  // "" for none
        std::vector<std::string> args;
        const char* said;
    };
    const std::vector<std::string> normal = {"-c", "--from", "l.json", "new.mox", "out"};
    const Case cases[] = {
        {"no listing", "", normal, "can't be opened"},
        {"not JSON", "hello\n", normal, "an object expected"},
        {"cut short", base.json.substr(0, base.json.size() / 2), normal, "the listing l.json: "},
        {"without --exact", plain.out, normal, "without --exact"},
        {"another format", replaced(base.json, "tolvex-listing-1", "tolvex-listing-9"), normal,
         "format"},
        {"two packs", base.json + base.json, normal, "more than one pack"},
        {"nested too deep", deep, normal, "nested too deep"},
        {"a header not hex", replaced(base.json, header_hex, std::string(288, 'g')), normal,
         "hex digits"},
        {"a header too short", replaced(base.json, header_hex, header_hex.substr(0, 286)), normal,
         "144 bytes"},
        {"a key twice", replaced(base.json, "\"name\":", "\"file\":null,\"name\":"), normal,
         "twice"},
        {"a file with ..", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":\"..\""), normal,
         "no name of a file"},
        {"a file up the tree", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":\"../A.TXT\""),
         normal, "a path"},
        {"an absolute file", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":\"/etc/passwd\""),
         normal, "absolute"},
        {"a file and no data", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":null"), normal,
         "no data"},
        {"one file for two", replaced(base.json, "\"file\":\"B.TXT\"", "\"file\":\"A.TXT\""),
         normal, "are both the file"},
        {"a file not there", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":\"Z.TXT\""),
         normal, "is not there"},
        {"a folder as the file", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":\"sub\""),
         normal, "is no file"},
        {"a link as the file", replaced(base.json, "\"file\":\"A.TXT\"", "\"file\":\"link\""),
         normal, "is a link"},
        {"no folder", base.json, {"-c", "--from", "l.json", "new.mox", "nope"}, "no folder"},
        {"two folders", base.json, {"-c", "--from", "l.json", "new.mox", "out", "out"},
         "one folder"},
        {"with a comment", base.json, {"-c", "--comment", "x", "--from", "l.json", "new.mox", "out"},
         "can't be used together"},
        {"with DOS names", base.json, {"-c", "--dos-names", "--from", "l.json", "new.mox", "out"},
         "can't be used together"},
        {"a pack there", base.json, {"-c", "--from", "l.json", "p.mox", "out"}, "-o replaces it"},
    };
    mkdir((base.dir + "/out/sub").c_str(), 0755);
    ASSERT_EQ(symlink("A.TXT", (base.dir + "/out/link").c_str()), 0);
    std::string pack = read_file(base.dir + "/p.mox");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wine shows a link as what it leads to.
        if (under_wine && std::string(c.what) == "a link as the file")
            continue;
        unlink((base.dir + "/l.json").c_str());
        if (!c.listing.empty())
            write_file(base.dir + "/l.json", c.listing);
        RunResult r = run_tolvex(c.args, "", base.dir);
        EXPECT_EQ(r.status, 1) << r.out;
        EXPECT_NE(r.out.find(c.said), std::string::npos) << r.out;
        EXPECT_FALSE(path_exists(base.dir + "/new.mox"));
        EXPECT_TRUE(read_file(base.dir + "/p.mox") == pack);
        expect_no_temporary(base.dir);
    }
}

TEST(Remake, ExactIsAListingOfEveryEntry) {
    Listed base = listed_pack();
    const std::vector<std::string> refused[] = {
        {"-l", "--exact", "p.mox"},
        {"-t", "--json", "--exact", "p.mox"},
        {"-l", "--json", "--exact", "-i", "A.TXT", "p.mox"},
        {"-l", "--json", "--exact", "-x", "A.TXT", "p.mox"},
    };
    for (const auto& args : refused) {
        RunResult r = run_tolvex(args, "", base.dir);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_EQ(r.out.find("{\"format\""), std::string::npos);
    }
}

}  // namespace
