// The recovery's reading of damaged packs, in-process: packs made by the
// pack writer, damaged as media damage them, read as -r reads them. For
// each damage: every entry whose header and data bytes are untouched
// comes out byte for byte, and no entry comes out of anywhere but a
// header the packer wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/header.h"
#include "pack/recover.h"
#include "pack/stream.h"
#include "packwriter.h"

namespace {

struct Found {
    uint64_t offset;  // of its header in the damaged pack
    std::string name;
    std::string data;  // plain
    bool complete;     // all data_size bytes came
};

struct Recovery {
    bool is_pack = false;
    std::vector<Found> entries;
    std::vector<std::pair<uint64_t, uint64_t>> damage;
};

std::string scratch_path() {
    const char* tmp = getenv("TMPDIR");
    static std::string path =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tolvex-recover-" +
        std::to_string(getpid()) + ".mox";
    return path;
}

// Standard output, which the messages go to, kept off the test's own.
struct Quiet {
    int saved;
    Quiet() {
        channels_flush();
        fflush(stdout);
        saved = dup(1);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        close(null);
    }
    ~Quiet() {
        channels_flush();
        dup2(saved, 1);
        close(saved);
    }
};

// The pack read as a run with -r reads it.
Recovery recover(const std::string& bytes) {
    std::string path = scratch_path();
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);

    Recovery r;
    Quiet quiet;
    recovering = true;
    pack_open(&pack_stream, path);
    if (read_pack_header(&pack_stream)) {
        r.is_pack = true;
        show_comment(&pack_stream, false);
        for (;;) {
            if (!read_entry_header(&pack_stream))
                break;
            Found e{entry_offset, "", "", true};
            const char* name = reinterpret_cast<const char*>(entry_header.stored_name);
            e.name.assign(name, strnlen(name, stored_name_len));
            uint32_t remaining = entry_header.data_size;
            while (remaining > 0) {
                size_t got;
                uint8_t* p = recover_data(&pack_stream, remaining, &got);
                if (got == 0)
                    break;
                e.data.append(reinterpret_cast<const char*>(p), got);
                remaining -= static_cast<uint32_t>(got);
            }
            e.complete = remaining == 0;
            e.data = nibble_swapped(e.data);
            r.entries.push_back(e);
        }
    }
    pack_close(&pack_stream);
    unlink(path.c_str());
    for (size_t i = 0; i < damaged_count; i++)
        r.damage.push_back({damaged[i][0], damaged[i][1]});
    recovering = false;
    return r;
}

// ---- Packs and their damage

struct Layout {
    std::string bytes;
    std::vector<PackEntry> entries;
    std::vector<uint64_t> at;  // each entry header's offset
};

Layout layout_of(const std::string& comment, const std::vector<PackEntry>& entries) {
    Layout l{make_pack(comment, "TESTER", entries), entries, {}};
    uint64_t at = pack_header_size + comment.size();
    for (const PackEntry& e : entries) {
        l.at.push_back(at);
        at += entry_header_size + e.data.size();
    }
    return l;
}

// A damage: the damaged bytes, where each original offset went (npos where
// it is gone), whether a range of the original was touched, and the
// offsets of the damaged pack where a header the packer wrote may be
// found besides those the original's went to (a sector's copy, a second
// pack).
constexpr uint64_t gone = ~static_cast<uint64_t>(0);
struct Damage {
    std::string name;
    std::string bytes;
    std::function<uint64_t(uint64_t)> moved;
    std::function<bool(uint64_t, uint64_t)> touched;  // [from, to)
    std::vector<uint64_t> also;
};

bool overlaps(uint64_t a, uint64_t b, uint64_t from, uint64_t to) { return a < to && from < b; }

Damage zeroed(const std::string& p, uint64_t at, uint64_t n, const std::string& name) {
    std::string d = p;
    for (uint64_t i = at; i < at + n && i < d.size(); i++)
        d[i] = 0;
    return {name, d, [](uint64_t x) { return x; },
            [=](uint64_t a, uint64_t b) { return overlaps(a, b, at, at + n); }, {}};
}

Damage removed(const std::string& p, uint64_t at, const std::string& name) {
    std::string d = p;
    d.erase(at, 512);
    return {name, d, [=](uint64_t x) { return x < at ? x : x >= at + 512 ? x - 512 : gone; },
            [=](uint64_t a, uint64_t b) { return overlaps(a, b, at, at + 512); }, {}};
}

// The 512 bytes at `at` written twice, the second copy after the first.
Damage duplicated(const std::string& p, uint64_t at, const std::string& name) {
    std::string d = p;
    uint64_t end = at + 512 < p.size() ? at + 512 : p.size();
    d.insert(end, p.substr(at, end - at));
    std::vector<uint64_t> also;
    // A header in the sector, or ending after it, is whole in the copy
    // too: the bytes after the copy are those that followed the sector.
    for (uint64_t x = at; x < end; x++)
        also.push_back(x + (end - at));
    return {name, d, [=](uint64_t x) { return x < end ? x : x + (end - at); },
            [=](uint64_t a, uint64_t b) { return a < end && end < b; }, also};
}

// n zero bytes put in at `at`.
Damage inserted(const std::string& p, uint64_t at, uint64_t n, const std::string& name) {
    std::string d = p;
    d.insert(at, std::string(n, '\0'));
    return {name, d, [=](uint64_t x) { return x < at ? x : x + n; },
            [=](uint64_t a, uint64_t b) { return a < at && at < b; }, {}};
}

Damage flipped(const std::string& p, uint64_t at, int bit, const std::string& name) {
    std::string d = p;
    d[at] = static_cast<char>(d[at] ^ (1 << bit));
    return {name, d, [](uint64_t x) { return x; },
            [=](uint64_t a, uint64_t b) { return a <= at && at < b; }, {}};
}

Damage cut(const std::string& p, uint64_t at, const std::string& name) {
    return {name, p.substr(0, at), [=](uint64_t x) { return x < at ? x : gone; },
            [=](uint64_t, uint64_t b) { return b > at; }, {}};
}

// What the recovery must give for the damage: every untouched entry, and
// nothing but headers the packer wrote. Says what went wrong, "" if none.
std::string judge(const Layout& l, const Damage& d, const Recovery& r,
                  const Layout* second = nullptr) {
    std::vector<uint64_t> real = d.also;
    for (size_t i = 0; i < l.entries.size(); i++)
        real.push_back(d.moved(l.at[i]));
    if (second != nullptr)
        for (uint64_t at : second->at)
            real.push_back(l.bytes.size() + at);
    for (const Found& f : r.entries) {
        bool known = false;
        for (uint64_t at : real)
            known = known || at == f.offset;
        if (!known)
            return "an entry made up at " + std::to_string(f.offset) + " (" + f.name + ")";
    }
    auto check = [&](const Layout& lay, uint64_t base,
                     const std::function<uint64_t(uint64_t)>& moved,
                     const std::function<bool(uint64_t, uint64_t)>& touched) -> std::string {
        for (size_t i = 0; i < lay.entries.size(); i++) {
            uint64_t from = lay.at[i];
            uint64_t to = from + entry_header_size + lay.entries[i].data.size();
            if (touched(from, to))
                continue;
            uint64_t at = moved(from) + base;
            bool out = false;
            for (const Found& f : r.entries)
                out = out || (f.offset == at && f.name == lay.entries[i].stored_name &&
                              f.data == lay.entries[i].data && f.complete);
            if (!out)
                return "untouched entry " + lay.entries[i].stored_name + " at " +
                       std::to_string(at) + " not recovered whole";
        }
        return "";
    };
    std::string why = check(l, 0, d.moved, d.touched);
    if (why.empty() && second != nullptr)
        why = check(*second, l.bytes.size(), [](uint64_t x) { return x; },
                    [](uint64_t, uint64_t) { return false; });
    return why;
}

// ---- Data as files hold it

struct Rng {
    uint64_t s;
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<uint32_t>(s >> 16);
    }
    uint32_t below(uint32_t n) { return n == 0 ? 0 : next() % n; }
};

std::string data_of_kind(Rng& g, uint32_t kind, size_t n) {
    std::string d(n, '\0');
    static const char words[] = "the pack of files and its README for DOS 1994 ";
    for (size_t i = 0; i < n; i++) {
        switch (kind) {
        case 0:  // random bytes
            d[i] = static_cast<char>(g.next());
            break;
        case 1:  // text
            d[i] = words[(i * 7 + i / 13) % (sizeof words - 1)];
            break;
        case 2:  // zeros with a byte here and there, as in a program's tables
            d[i] = g.below(16) == 0 ? static_cast<char>(g.next()) : 0;
            break;
        default:  // little-endian counters and small values
            d[i] = i % 4 == 0 ? static_cast<char>(i / 4) : i % 4 == 1 ? static_cast<char>(i / 1024) : 0;
            break;
        }
    }
    return d;
}

std::string name_of(Rng& g, size_t i) {
    static const char* dirs[] = {"", "GAMES\\", "DOCS\\", "C:\\UTIL\\"};
    static const char* exts[] = {".TXT", ".EXE", ".DAT", ".BIN", ""};
    char base[16];
    snprintf(base, sizeof base, "F%03u_%zu", g.below(1000), i);
    return std::string(dirs[g.below(4)]) + base + exts[g.below(5)];
}

Layout random_pack(Rng& g) {
    std::vector<PackEntry> entries;
    size_t n = 1 + g.below(6);
    for (size_t i = 0; i < n; i++) {
        size_t size = g.below(4) == 0 ? g.below(40) : g.below(2500);
        entries.push_back({name_of(g, i), data_of_kind(g, g.below(4), size)});
    }
    std::string comment = g.below(2) == 0 ? "" : data_of_kind(g, 1, g.below(300));
    return layout_of(comment, entries);
}

// One damage as the table names them, at random places.
Damage random_damage(Rng& g, const Layout& l, uint32_t kind) {
    const std::string& p = l.bytes;
    uint64_t sectors = (p.size() + 511) / 512;
    uint64_t sector = 512 * g.below(static_cast<uint32_t>(sectors));
    size_t e = g.below(static_cast<uint32_t>(l.entries.size()));
    switch (kind) {
    case 0:
        return zeroed(p, sector, 512, "sector zeroed");
    case 1:
        return removed(p, sector, "sector removed");
    case 2:
        return duplicated(p, sector, "sector duplicated");
    case 3:
        return flipped(p, l.at[e] + g.below(entry_header_size), g.below(8), "entry header byte");
    case 4:
        return flipped(p, g.below(pack_header_size), g.below(8), "pack header byte");
    case 5: {
        uint64_t from = l.at[e] + entry_header_size;
        uint64_t n = l.entries[e].data.size();
        if (n == 0)
            return flipped(p, l.at[e] + 4, 0, "entry header byte");
        return flipped(p, from + g.below(static_cast<uint32_t>(n)), g.below(8), "data byte");
    }
    case 6:
        return cut(p, g.below(static_cast<uint32_t>(p.size())), "cut");
    default:
        return inserted(p, g.below(static_cast<uint32_t>(p.size())), entry_header_size,
                        "144 zero bytes put in");
    }
}

const std::vector<PackEntry> sample = {
    {"README.TXT", std::string(700, 'r')},
    {"DOCS\\MANUAL.TXT", std::string(1500, 'm')},
    {"PALETTE.BIN", std::string(3000, '\x11')},
    {"EMPTY", ""},
    {"LAST.DAT", std::string(900, 'l')}};

// ---- The table

TEST(Recover, EveryDamageModelKeepsEveryUntouchedEntryAndMakesNoneUp) {
    Layout l = layout_of("A comment\n", sample);
    const std::string& p = l.bytes;
    std::vector<Damage> table;
    for (uint64_t s = 0; s < p.size(); s += 512) {
        table.push_back(zeroed(p, s, 512, "sector zeroed at " + std::to_string(s)));
        table.push_back(removed(p, s, "sector removed at " + std::to_string(s)));
        table.push_back(duplicated(p, s, "sector duplicated at " + std::to_string(s)));
    }
    for (size_t e = 0; e < l.at.size(); e++)
        for (uint64_t b = 0; b < entry_header_size; b += 5)
            table.push_back(flipped(p, l.at[e] + b, static_cast<int>(b % 8),
                                    "entry header " + std::to_string(e) + " byte " + std::to_string(b)));
    for (uint64_t b = 0; b < pack_header_size; b++)
        table.push_back(flipped(p, b, static_cast<int>(b % 8), "pack header byte " + std::to_string(b)));
    for (uint64_t b = l.at[2] + entry_header_size; b < l.at[3]; b += 97)
        table.push_back(flipped(p, b, 3, "data byte " + std::to_string(b)));
    for (uint64_t c = 0; c <= p.size(); c += 37)
        table.push_back(cut(p, c, "cut at " + std::to_string(c)));
    for (size_t e = 0; e < l.at.size(); e++)
        table.push_back(zeroed(p, l.at[e], entry_header_size, "header " + std::to_string(e) + " zeroed"));
    for (uint64_t at : {uint64_t{0}, uint64_t{pack_header_size}, l.at[1], l.at[4], uint64_t{p.size()}})
        table.push_back(inserted(p, at, entry_header_size, "144 zero bytes at " + std::to_string(at)));

    for (const Damage& d : table) {
        Recovery r = recover(d.bytes);
        std::string why = judge(l, d, r);
        EXPECT_EQ(why, "") << d.name;
    }
}

TEST(Recover, TwoPacksOneAfterTheOtherGiveTheEntriesOfBoth) {
    Layout a = layout_of("First\n", sample);
    Layout b = layout_of("Second pack\n", {{"B1.TXT", "bee"}, {"B2.TXT", std::string(600, 'b')}});
    Damage d{"two packs", a.bytes + b.bytes, [](uint64_t x) { return x; },
             [](uint64_t, uint64_t) { return false; }, {}};
    Recovery r = recover(d.bytes);
    EXPECT_EQ(judge(a, d, r, &b), "");
    EXPECT_EQ(r.entries.size(), a.entries.size() + b.entries.size());
    ASSERT_EQ(r.damage.size(), 1u);  // the second pack's header and comment
    EXPECT_EQ(r.damage[0].first, a.bytes.size());
    EXPECT_EQ(r.damage[0].second, a.bytes.size() + pack_header_size + 12 - 1);
}

TEST(Recover, WhatHoldsNoHeaderIsNoPack) {
    Rng g{12345};
    std::string noise;
    for (int i = 0; i < 200000; i++)
        noise += static_cast<char>(g.next());
    for (const std::string& file : {std::string(144, '\0'), noise, std::string()}) {
        Recovery r = recover(file);
        EXPECT_FALSE(r.is_pack);
        EXPECT_TRUE(r.entries.empty());
    }
}

// Where the plain reading lands right it is followed: a pack stored whole
// as an entry's data (its bytes swapped, so the pack's own bytes are what
// the outer pack holds) stays that entry's data.
TEST(Recover, APackStoredInsideAnEntryIsData) {
    std::string inner = make_pack("inner\n", "TESTER", {{"IN1.TXT", "one"}, {"IN2.TXT", "two"}});
    Layout l = layout_of("", {{"A.TXT", "a"}, {"INNER.MOX", nibble_swapped(inner)}, {"Z.TXT", "z"}});
    Recovery r = recover(l.bytes);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[1].data, nibble_swapped(inner));
    EXPECT_TRUE(r.damage.empty());
}

// A size that lands in the last bytes of the pack, fewer than a header: a
// sound pack padded by a transfer ends there; where a chain of headers
// inside the entry reaches the end exactly, that is the reading.
TEST(Recover, ASizeIntoTheLastBytesTakesAChainToTheEndOrThePadding) {
    Layout l = layout_of("", {{"A.TXT", std::string(300, 'a')}, {"B.TXT", std::string(200, 'b')},
                              {"C.TXT", std::string(100, 'c')}});
    // Padded to a 128-byte block with ^Z, as a transfer pads it.
    std::string padded = l.bytes + std::string(128 - l.bytes.size() % 128, '\x1A');
    Recovery r = recover(padded);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_TRUE(r.damage.empty());
    // A's size made to reach 60 bytes short of the end: B and C lie inside.
    std::string wrong = l.bytes;
    put_le32(wrong, l.at[0] + 4, static_cast<uint32_t>(wrong.size() - 60 - l.at[0] - 144));
    r = recover(wrong);
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0].data, std::string(300, 'a'));
    EXPECT_FALSE(r.entries[0].complete);
    EXPECT_EQ(r.entries[2].data, std::string(100, 'c'));
}

// The count the issue asks for: ten thousand packs of data of every kind,
// each given one of the damages at random places; no entry may come out
// of anything but a header the packer wrote, and every untouched entry
// must come out whole.
TEST(Recover, TenThousandRandomDamagedPacksMakeUpNoEntry) {
    Rng g{0x5EED5EEDu};
    unsigned made_up = 0;
    unsigned lost = 0;
    std::string first;
    for (int i = 0; i < 10000; i++) {
        Layout l = random_pack(g);
        Damage d = random_damage(g, l, g.below(8));
        Recovery r = recover(d.bytes);
        std::string why = judge(l, d, r);
        if (why.rfind("an entry made up", 0) == 0)
            made_up++;
        else if (!why.empty())
            lost++;
        if (!why.empty() && first.empty())
            first = d.name + " in pack " + std::to_string(i) + ": " + why;
    }
    EXPECT_EQ(made_up, 0u) << first;
    EXPECT_EQ(lost, 0u) << first;
}

}  // namespace
