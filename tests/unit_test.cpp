#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>
#include <string>

#include "console/cp437.h"
#include "console/render.h"
#include "pack/choose.h"
#include "pack/format.h"
#include "pack/names.h"
#include "pack/sha256.h"
#include "platform/platform.h"
#include "platform/utf8.h"
#include "packwriter.h"

TEST(SwapNibbles, ExchangesTheHalvesAndUndoesItself) {
    EXPECT_EQ(swap_nibbles(0xA0), 0x0A);
    EXPECT_EQ(swap_nibbles(0x14), 0x41);
    EXPECT_EQ(swap_nibbles(0xEF), 0xFE);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(swap_nibbles(swap_nibbles(static_cast<uint8_t>(b))), b);
}

TEST(SwapNibbles, ABlockInPlaceMatchesTheByteSwapAtEveryLengthAndOffset) {
    uint8_t data[200];
    uint8_t want[200];
    for (size_t offset = 0; offset < 17; offset++) {
        for (size_t n = 0; n + offset <= sizeof data; n += 1 + n / 8) {
            for (size_t i = 0; i < sizeof data; i++)
                data[i] = want[i] = static_cast<uint8_t>(i * 37 + 11);
            for (size_t i = offset; i < offset + n; i++)
                want[i] = swap_nibbles(want[i]);
            plat_swap_nibbles(data + offset, n);
            ASSERT_EQ(memcmp(data, want, sizeof data), 0) << "offset " << offset << " n " << n;
        }
    }
}

static EntryHeader entry_named(const char* name) {
    EntryHeader h = {};
    memcpy(h.stored_name, name, strlen(name));
    return h;
}

TEST(NameChecksum, SumsAllBytesTheTailAfterTheNulIncluded) {
    EntryHeader h = entry_named("A.TXT");
    uint16_t plain = 'A' + '.' + 'T' + 'X' + 'T';
    EXPECT_EQ(compute_name_checksum(h), plain);
    h.stored_name[100] = 7;
    EXPECT_EQ(compute_name_checksum(h), plain + 7);

    h.name_checksum = plain;
    EXPECT_FALSE(name_is_sound(h));  // the tail changed the sum
    h.name_checksum = plain + 7;
    EXPECT_TRUE(name_is_sound(h));
    h.name_checksum = 0x10000u + plain + 7;  // upper half never matches
    EXPECT_FALSE(name_is_sound(h));

    memset(h.stored_name, 0xFF, sizeof h.stored_name);
    EXPECT_EQ(compute_name_checksum(h), 128 * 255);
}

TEST(Headers, FieldsDecodeFromTheirOffsetsLittleEndian) {
    std::string raw = pack_header_bytes(0x1234, 0x89ABCDEF, "PACKER");
    PackHeader ph;
    decode_pack_header(reinterpret_cast<const uint8_t*>(raw.data()), &ph);
    EXPECT_EQ(memcmp(ph.signature, pack_signature, 6), 0);
    EXPECT_EQ(ph.entry_count, 0x1234);
    EXPECT_EQ(ph.first_entry_offset, 0x89ABCDEFu);
    EXPECT_EQ(swap_nibbles(ph.packer_name[0]), 'P');

    std::string e = entry_bytes({"X", ""});
    put_le32(e, 0, 0xA1B2C3D4);
    put_le32(e, 4, 0xFFFFFFFE);
    EntryHeader eh;
    decode_entry_header(reinterpret_cast<const uint8_t*>(e.data()), &eh);
    EXPECT_EQ(eh.name_checksum, 0xA1B2C3D4u);
    EXPECT_EQ(eh.data_size, 0xFFFFFFFEu);
    EXPECT_EQ(eh.stored_name[0], 'X');
    EXPECT_EQ(eh.stored_name[1], 0);
}

TEST(Headers, CommentLengthFollowsTheOffsetUpToTheLimit) {
    struct { uint32_t offset; uint32_t length; } cases[] = {
        {148, 0}, {149, 1}, {148 + 49999, 49999}, {148 + 50000, 50000},
        {0xFFFFFFFF, 50000}, {147, 0}, {0, 0},
    };
    for (auto c : cases) {
        PackHeader h = {};
        h.first_entry_offset = c.offset;
        EXPECT_EQ(comment_length(h), c.length) << "offset " << c.offset;
    }
}

// The Windows build also cuts at the colon of a drive or a stream.
#ifdef TOLVEX_TEST_WINDOWS
static const bool windows_build = true;
#else
static const bool windows_build = false;
#endif

TEST(Names, BaseNameIsWhatFollowsTheLastSeparator) {
    struct { const char* stored; const char* base; bool usable; } cases[] = {
        {"README.TXT", "README.TXT", true},
        {"DOCS\\README.TXT", "README.TXT", true},
        {"A\\B\\C\\D.BIN", "D.BIN", true},
        {"..\\..\\etc\\passwd", "passwd", true},
        {"../../x", "x", true},
        {"/etc/passwd", "passwd", true},
        {"a\\b/c", "c", true},
        {"C:FOO.TXT", windows_build ? "FOO.TXT" : "C:FOO.TXT", true},
        {"DOCS\\", "", false},
        {"..", "..", false},
        {"x\\..", "..", false},
        {".", ".", false},
        {"", "", false},
    };
    for (auto c : cases) {
        std::string base = base_name(c.stored);
        EXPECT_EQ(base, c.base) << c.stored;
        EXPECT_EQ(plat_name_usable(plat_file_name(file_name_of(base))), c.usable) << c.stored;
    }
}

TEST(Names, StoredNameEndsAtItsNulOrAfter128Bytes) {
    EntryHeader h = entry_named("AB");
    h.stored_name[5] = 'Z';
    EXPECT_EQ(stored_name_text(h), "AB");
    memset(h.stored_name, 'Q', sizeof h.stored_name);
    EXPECT_EQ(stored_name_text(h), std::string(128, 'Q'));
}

static std::string rendered(const std::string& in, RenderMode mode) {
    std::string out(render_room(in.size()), '\0');
    out.resize(render_cp437(reinterpret_cast<const uint8_t*>(in.data()), in.size(), mode, &out[0]));
    return out;
}

TEST(Render, Cp437BytesBecomeTheirGlyphs) {
    struct { const char* in; const char* text; } cases[] = {
        {"plain ASCII ~", "plain ASCII ~"},
        {"\xFE", "\u25A0"}, {"\xAD", "\u00A1"}, {"\xA8", "\u00BF"},
        {"\x1B[2J", "\u2190[2J"},  // no escape sequence gets through
        {"\x7F", "\u2302"}, {"\x01", "\u263A"}, {"\x9B", "\u00A2"},
        {"\xB0\xC5\xDB", "\u2591\u253C\u2588"}, {"\xE0\xE1", "\u03B1\u00DF"},
        {"\xFF", "\u00A0"}, {"\x80", "\u00C7"}, {"\x9F", "\u0192"},
    };
    for (auto c : cases) {
        EXPECT_EQ(rendered(c.in, render_text), c.text);
        EXPECT_EQ(rendered(c.in, render_console), c.text);
    }
    EXPECT_EQ(rendered(std::string("a\0b", 3), render_text), "a b");
}

TEST(Render, OnlyTheChannelsControlsStayControls) {
    EXPECT_EQ(rendered("\a\b\t\n\r", render_text), "\a\b\t\n\r");
    // The console draws the tab, and goes one row down in the same column
    // for a line feed.
    EXPECT_EQ(rendered("\a\b\t\n\r", render_console), "\a\b\u25CB\n\r");
    EXPECT_EQ(rendered("\x0B\x0C\x0E", render_text), "\u2642\u2640\u266B");
}

TEST(Render, TheBytesOfANameAreAllDrawn) {
    // The marked bytes are a name's: drawn on either channel, controls and
    // all; the message's own bytes around them act.
    std::string in = "\r\n[\a\b\t\n\r\x1b]\b\n";
    std::string marks = std::string(3, 0) + std::string(6, 1) + std::string(3, 0);
    for (RenderMode mode : {render_text, render_console}) {
        std::string out(render_room(in.size()), '\0');
        out.resize(render_cp437(reinterpret_cast<const uint8_t*>(in.data()), in.size(), mode,
                                &out[0], marks.data()));
        EXPECT_EQ(out, "\r\n[\u2022\u25D8\u25CB\u25D9\u266A\u2190]\b\n") << mode;
    }
}

TEST(Render, EveryHighByteIsOneCharacterOfValidUtf8) {
    for (int b = 0x80; b < 0x100; b++) {
        std::string in(1, static_cast<char>(b));
        std::string out = rendered(in, render_text);
        ASSERT_GE(out.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(out[0]) & 0xC0, 0xC0) << b;
        for (size_t i = 1; i < out.size(); i++)
            EXPECT_EQ(static_cast<unsigned char>(out[i]) & 0xC0, 0x80) << b;
    }
}

TEST(Cp437, EveryCharacterOfTheTableComesBackToItsByte) {
    for (int b = 1; b < 256; b++)
        EXPECT_EQ(cp437_from_unicode(cp437_to_unicode[b]), b) << b;
    for (uint32_t c = 0; c < 0x80; c++)
        EXPECT_EQ(cp437_from_unicode(c), static_cast<int>(c));
    for (uint32_t c : {0x20ACu, 0x6F22u, 0x00C0u, 0x0152u, 0x1F600u, 0x0080u})
        EXPECT_EQ(cp437_from_unicode(c), -1) << c;
}

TEST(Names, FileNamesAreTheUtf8FormOfTheStoredBytes) {
    struct { const char* stored; const char* name; } cases[] = {
        {"README.TXT", "README.TXT"},
        {" !~{}[];,=+-_.'", " !~{}[];,=+-_.'"},
        {"A\xA5O.TXT", "A\u00D1O.TXT"},
        {"NI\xA4O", "NI\u00F1O"},
        {"\xA0\x82\xA1\xA2\xA3\x81", "\u00E1\u00E9\u00ED\u00F3\u00FA\u00FC"},
        {"\xA8QU\x90?", "\u00BFQU\u00C9?"},
        {"\xAB.TXT", "\u00BD.TXT"},
        {"\xC9\xCD\xBB\xB3\xC4\xDB", "\u2554\u2550\u2557\u2502\u2500\u2588"},
        {"\x01\x1B\x1F\x7F\xFF", "\u263A\u2190\u25BC\u2302\u00A0"},
        {"\x07\x09\x0A\x0D", "\u2022\u25CB\u25D9\u266A"},  // drawn, never controls
    };
    for (auto c : cases)
        EXPECT_EQ(file_name_of(c.stored), c.name) << c.stored;
}

TEST(Names, DisplayPathShowsCommandLineTextInCp437) {
    struct { const char* utf8; const char* shown; } cases[] = {
        {"out/dir-1_~", "out/dir-1_~"},
        {"\t\x01\x7F", "\t\x01\x7F"},  // ASCII stays itself, controls too
        {"d\u00E9/A\u00D1O", "d\x82/A\xA5O"},
        {"\u00BD\u00BF\u00A1\u00A0\u2554\u2302\u263A", "\xAB\xA8\xAD\xFF\xC9\x7F\x01"},
        {"\u20AC", "?"}, {"\u6F22\u5B57", "??"}, {"\U0001F600x", "?x"}, {"\u00C0", "?"},
        {"\u2022\u25D8\u25CB\u25D9\u266A", "\x07\x08\x09\x0A\x0D"},  // drawn as names
        {"a\xFF" "b", "a?b"}, {"\x80", "?"}, {"\xC3", "?"}, {"\xC3(", "?("},
        {"\xE2\x82", "??"}, {"\xE2\x82\xAC\xAC", "??"},
        {"\xC0\xAF", "??"}, {"\xE0\x80\xAF", "???"},    // overlong
        {"\xED\xA0\x80", "???"},                           // a surrogate
        {"\xF4\x90\x80\x80", "????"}, {"\xF8\x88\x80\x80\x80", "?????"},
    };
    for (auto c : cases)
        EXPECT_EQ(display_path(c.utf8), c.shown) << c.utf8;
}

// Every character written is read back whole, in the shortest form, from
// bytes that hold nothing after it; cut short by a byte, it is none.
TEST(Utf8, EveryCharacterComesBackFromItsOwnBytes) {
    for (uint32_t c = 0; c <= 0x10FFFF; c++) {
        char u[utf8_max];
        size_t len = utf8_put(c, u);
        ASSERT_EQ(len, c < 0x80 ? 1u : c < 0x800 ? 2u : c < 0x10000 ? 3u : 4u) << c;
        uint32_t back = 0;
        ASSERT_EQ(utf8_get(u, len, &back), len) << c;
        ASSERT_EQ(back, c);
        if (len > 1) {
            ASSERT_EQ(utf8_get(u, len - 1, &back), 0u) << c;
        }
    }
}

TEST(Names, AFileNameShownAgainIsTheStoredByte) {
    // A created name typed back on the command line shows as it was stored.
    for (int b = 1; b < 256; b++) {
        std::string stored(1, static_cast<char>(b));
        std::string name = file_name_of(stored);
        if (b != '/') {  // a base name holds none; no other byte makes one
            EXPECT_EQ(name.find('/'), std::string::npos) << b;
        }
        EXPECT_EQ(display_path(name), stored) << b;
    }
}

// A name in a list or a test is quoted where a blank or a quote in it
// could read as a mark or as the end of the name.
TEST(Names, ListedNamesAreQuotedWhereTheyCouldReadAsMarks) {
    struct { const char* shown; const char* listed; } cases[] = {
        {"README.TXT", "README.TXT"},
        {"DOCS\\A.TXT", "DOCS\\A.TXT"},
        {"A -> B", "\"A -> B\""},
        {"X  (bad filename)", "\"X  (bad filename)\""},
        {"Q\"T", "\"Q\"\"T\""},
        {"\"", "\"\"\"\""},
        {"\xFF" "NB", "\"\xFF" "NB\""},
        {"", "\"\""},
        {"TAB\tBS\b", "TAB\tBS\b"},  // drawn as glyphs, no blanks
    };
    for (auto& c : cases) {
        std::string name = c.shown;
        quote_listed(&name);
        EXPECT_EQ(name, c.listed) << c.shown;
    }
}

static std::string sha256_of(const std::string& data, size_t piece) {
    Sha256 h;
    sha256_begin(&h);
    for (size_t at = 0; at < data.size(); at += piece)
        sha256_add(&h, reinterpret_cast<const uint8_t*>(data.data()) + at,
                   std::min(piece, data.size() - at));
    char hex[65];
    sha256_end(&h, hex);
    return hex;
}

// The published test vectors, each added in pieces of many sizes, so that
// the blocks start inside the record and in the caller's bytes, and the
// padding falls in one block and in two.
TEST(Sha256, PublishedDigestsWhateverThePieces) {
    struct { std::string data; const char* digest; } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (auto& c : cases) {
        for (size_t piece : {size_t{1}, size_t{3}, size_t{63}, size_t{64}, size_t{65},
                             size_t{1000}, size_t{1} << 20}) {
            if (piece <= 65 || c.data.size() > 100) {
                EXPECT_EQ(sha256_of(c.data, piece), c.digest) << c.data.size() << " in " << piece;
            }
        }
    }
}

// -i and -x: which stored names a pattern takes.
TEST(Choose, PatternsMatchAsDosMatchesThem) {
    struct { const char* pattern; const char* name; bool taken; } cases[] = {
        {"*.TXT", "README.TXT", true},
        {"*.txt", "README.TXT", true},          // A-Z and a-z alike
        {"*.TXT", "DOCS\\README.TXT", true},     // the last part of the name
        {"*.TXT", "README.TXT.BAK", false},
        {"READ?E.*", "readme.doc", true},
        {"READ?E.*", "READE.DOC", false},       // ? is one byte, never none
        {"README.*", "README", true},           // ".*" takes a name without a dot
        {"README.*", "DOCS.D\\README", true},
        {"*", "", true},
        {"?", "", false},
        {"\x82*", "\x90X", false},              // e-acute is not E-acute
        {"DOCS\\*", "DOCS\\A\\B.TXT", true},    // a separator: the whole name
        {"docs/a*", "DOCS\\A\\B.TXT", true},      // / stands for \\ too
        {"A\\*", "DOCS\\A\\B.TXT", false},
        {"*A*B*C*D*E*F*", "AXBXCXDXEXF", true},
        {"*A*B*C*D*E*G*", "AXBXCXDXEXF", false},
    };
    for (auto& c : cases) {
        std::vector<std::string> include = {c.pattern};
        std::vector<std::string> none;
        choose_entries(include, none);
        EXPECT_EQ(entry_chosen(c.name), c.taken) << c.pattern << " " << c.name;
        EXPECT_EQ(unmatched_includes().size(), c.taken ? 0u : 1u) << c.pattern;
        choose_entries(none, include);
        EXPECT_EQ(entry_chosen(c.name), !c.taken) << "-x " << c.pattern << " " << c.name;
    }
    std::vector<std::string> none;
    choose_entries(none, none);
    EXPECT_FALSE(choosing());
    EXPECT_TRUE(entry_chosen("ANY"));
}
