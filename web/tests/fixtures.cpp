// fixtures OUT_DIR
// Writes the packs the page's browser tests run, with the project's pack
// writer. Each is named for its case; the tests know what each holds.
#include <cstdio>
#include <string>
#include <vector>

#include "packwriter.h"

static bool put(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    bool ok = f != nullptr && fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    if (f != nullptr && fclose(f) != 0)
        ok = false;
    if (!ok)
        perror(path.c_str());
    return ok;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: fixtures OUT_DIR\n");
        return 2;
    }
    const std::string out = argv[1];
    std::string big(64u << 20, '\0');
    for (size_t i = 0; i < big.size(); i++)
        big[i] = static_cast<char>(i * 7 + (i >> 12));
    const std::vector<std::pair<std::string, std::string>> packs = {
        // One name twice: the second gets the question.
        {"twice", make_pack("", "TESTER", {{"TWICE.TXT", "first\r\n"}, {"TWICE.TXT", "second\r\n"}})},
        // A file made again once the zip has outgrown the page's memory
        // for it (4 MiB): the first one's bytes, in memory then, go.
        {"twicelarge", make_pack("", "TESTER",
                                 {{"TWICE.BIN", big.substr(0, 3u << 20)},
                                  {"FILL.BIN", big.substr(1, 2u << 20)},
                                  {"TWICE.BIN", "second\r\n"}})},
        // A long first entry, so that keys can be typed before the question.
        {"early", make_pack("", "TESTER", {{"BIG.BIN", big}, {"BIG.BIN", "again"}})},
        // Names that differ only in case are one name.
        {"case", make_pack("", "TESTER",
                           {{"Read.Me", "one"}, {"READ.ME", "two"}, {"read.me", "three"}})},
        // Code page 437, devices, forbidden characters, trailing dots and
        // blanks, the three separators, a control byte's glyph, a name of
        // dots alone, and a name no system can have.
        {"names", make_pack("Names\n", "TESTER",
                            {{"A\xA5O.TXT", "ano"},
                             {"AUX.TXT", "aux"},
                             {"con", "con"},
                             {"WHAT?.TXT", "what"},
                             {"<A|B>*\".TXT", "forbidden"},
                             {"DOTS.. ", "dots"},
                             {"C:README.TXT", "drive"},
                             {"DIR\\SUB/INNER.TXT", "inner"},
                             {"\x01SMILE\xDB.TXT", "smile"},
                             {"...", "dots only"},
                             {"..", "parent"}})},
        {"notapack", "This is a text, not a pack.\r\n"},
        // Five blocks of 16,000 bytes and one byte: six progress lines.
        {"blocks", make_pack("", "TESTER", {{"BLOCKS.BIN", std::string(80001, 'b')}})},
        // A comment of ten lines before two files: more lines at once than
        // a screen reader is said in one go.
        {"comment", make_pack("Comment line 1\nComment line 2\nComment line 3\nComment line 4\n"
                              "Comment line 5\nComment line 6\nComment line 7\nComment line 8\n"
                              "Comment line 9\nComment line 10\n",
                              "TESTER", {{"ONE.TXT", "1"}, {"TWO.TXT", "22"}})},
        // An entry under the pack's own name, in another case.
        {"self", make_pack("", "TESTER", {{"SELF.MOX", "not the pack"}, {"AFTER.TXT", "after"}})},
    };
    for (const auto& p : packs)
        if (!put(out + "/" + p.first + ".mox", p.second))
            return 1;
    // A NUL in the comment, and control bytes in names: the screen draws
    // their glyphs, the log keeps their bytes (a name's line feed as CR LF).
    const std::string comment("NUL\0here\n", 9);
    std::string bad = entry_bytes({"BAD\nNAME", "x"});
    bad[0] ^= 1;
    if (!put(out + "/controls.mox",
             pack_header_bytes(2, static_cast<uint32_t>(148 + comment.size()), "TESTER") +
                 nibble_swapped(comment) + entry_bytes({"BS\bLF\n.TXT", "ctl"}) + bad))
        return 1;
    // A name with a drive, cut short: the messages of standard output name
    // it as the Windows program does, after the colon.
    std::string colon = make_pack("", "TESTER", {{"A:WHOLE.TXT", "all"}, {"D:CUT.BIN", std::string(5000, 'c')}});
    if (!put(out + "/colon.mox", colon.substr(0, colon.size() - 1000)))
        return 1;
    // Cut inside the last entry's data.
    std::string whole = make_pack("Cut short\n", "TESTER",
                                  {{"WHOLE.TXT", "all of it"}, {"CUT.BIN", std::string(5000, 'c')}});
    return put(out + "/truncated.mox", whole.substr(0, whole.size() - 1000)) ? 0 : 1;
}
