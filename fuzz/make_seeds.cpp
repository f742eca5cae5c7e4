// make_seeds DIR: writes the fuzz target's seed corpus, made by the
// project's pack writer. Each input is a key count, the keys, the pack.
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "packwriter.h"

static std::string dir;
static int written;

// mode: 0 a plain run, 1 -l, 2 -t, 3 -o, 4 -l --json, 5 -t --json, 6 -p,
// 7 -t --json with the keys as patterns. Each pack of a plain run is a seed
// of the last four too.
static void seed(const char* name, const std::string& keys, const std::string& pack,
                 int mode = 0) {
    std::string bytes = std::string(1, static_cast<char>(keys.size() | mode << 5)) + keys + pack;
    std::string path = dir + "/" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
        fclose(f) != 0) {
        perror(path.c_str());
        exit(1);
    }
    written++;
    if (mode == 0)
        for (int more = 4; more <= 7; more++)
            seed((std::string(name) + "-" + "ltpc"[more - 4]).c_str(), more == 7 ? "*.TX?T" : "",
                 pack, more);
}

static std::string bytes_from(int first, int last) {
    std::string s;
    for (int b = first; b <= last; b++)
        s += static_cast<char>(b);
    return s;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    dir = argv[1];
    mkdir(dir.c_str(), 0755);

    std::vector<PackEntry> three = {
        {"README.TXT", "Read me.\r\n"}, {"DOCS\\EMPTY", ""}, {"DATA.BIN", bytes_from(0, 255)}};
    std::string plain = make_pack("A comment\nof two lines\n", "mkpack", three);
    seed("plain", "", plain);

    // The question: a base name twice, and the names the harness lays out.
    std::vector<PackEntry> twice = {{"ONE\\SAME", "1"}, {"TWO\\SAME", "22"}, {"THREE\\SAME", "333"}};
    seed("same-name", "xsn", make_pack("", "P", twice));
    std::vector<PackEntry> laid = {{"LINK", "over the link"}, {"DANGLING", "d"}, {"SELF.MOX", "s"}};
    seed("laid-yes", "sss", make_pack("", "P", laid));
    seed("laid-no", "nNn", make_pack("", "P", laid));

    // Names that must not leave the directory, or can't be made.
    std::vector<PackEntry> names = {
        {"..\\..\\UP", "u"}, {"../../UP2", "v"}, {"/tmp/ABS", "w"}, {"C:DRIVE", "x"},
        {"DIR\\", "y"},      {"..", ""},          {".", "z"},         {"", ""},
        {bytes_from(1, 64), "a"}, {bytes_from(65, 128), "b"}, {bytes_from(129, 255), "c"}};
    seed("names", "", make_pack("", "P", names));

    std::string bad = entry_bytes({"BAD", "skipped data"});
    bad[2] = 1;
    seed("bad-name", "", pack_header_bytes(2, 148, "P") + bad + entry_bytes({"GOOD", "ok"}));

    seed("cut-in-data", "", plain.substr(0, plain.size() - 100));
    seed("cut-in-header", "", plain.substr(0, 148 + 23 + 100));
    seed("cut-in-comment", "", plain.substr(0, 160));
    seed("not-a-pack", "", plain.substr(3));
    seed("no-entries", "", make_pack("", "P", {}));
    seed("count-off", "", pack_header_bytes(7, 148, "P") + entry_bytes({"A", "a"}));

    std::string huge = entry_bytes({"HUGE", "abc"});
    put_le32(huge, 4, 0xFFFFFFFFu);
    seed("huge-size", "", pack_header_bytes(1, 148, "P") + huge);
    std::string huge_bad = huge;
    huge_bad[0] ^= 1;
    seed("huge-bad-name", "", pack_header_bytes(2, 148, "P") + huge_bad + entry_bytes({"B", "b"}));

    seed("offset-low", "", pack_header_bytes(1, 100, "P") + entry_bytes({"LOW", "low"}));
    seed("offset-high", "", pack_header_bytes(1, 148 + 60000, "P") + nibble_swapped("short"));

    std::string two_blocks(16001, 'b');
    seed("two-blocks", "", make_pack("", "P", {{"BLOCKS", two_blocks}, {"AFTER", "a"}}));

    // Listed, tested, and every file replaced.
    seed("list", "", make_pack("", "P", names), 1);
    seed("list-cut", "", plain.substr(0, plain.size() - 100), 1);
    seed("test-bad-name", "", pack_header_bytes(2, 148, "P") + bad + entry_bytes({"GOOD", "ok"}), 2);
    seed("test-cut", "", plain.substr(0, plain.size() - 100), 2);
    seed("replace-all", "", make_pack("", "P", laid), 3);

    // Damaged packs for -r, which an odd last byte asks for: here a byte
    // after the pack, fewer than a header, as a transfer pads one.
    std::string odd = "\x01";
    std::string named = plain;
    named[148 + 23 + 144 + 10 + 10] ^= 1;  // the second entry's name
    seed("recover-bad-name", "", named + odd);
    std::string grown = plain;
    put_le32(grown, 148 + 23 + 4, 10 + 144 + 300);  // the first entry's size
    seed("recover-wrong-size", "", grown + odd);
    std::string sectors = make_pack("", "P", {{"A.BIN", bytes_from(0, 255) + bytes_from(0, 255)},
                                              {"B.BIN", bytes_from(0, 255) + bytes_from(0, 255)},
                                              {"C.BIN", "c"}});
    seed("recover-sector-zeroed", "",
         sectors.substr(0, 512) + std::string(512, '\0') + sectors.substr(1024) + odd);
    std::string unsigned_pack = plain;
    unsigned_pack[3] = 'x';
    seed("recover-signature", "", unsigned_pack + odd);
    seed("recover-two-packs", "", plain + plain + odd);

    printf("%d seeds in %s\n", written, dir.c_str());
    return 0;
}
