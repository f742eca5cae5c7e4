// A run without options is 1.2.0's, byte for byte: for a handful of packs,
// standard output, standard error and the status of a redirected run, and
// the screen a run on a terminal leaves, against transcripts that 1.2.0's
// build made of the same runs (tests/golden/). With TOLVEX_GOLDEN_RECORD
// set to a directory, the transcripts are written there instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <sys/stat.h>

#include "packwriter.h"
#include "screen.h"
#include "support.h"

namespace {

struct Golden {
    const char* name;
    std::function<void(const std::string& dir)> lay_out;  // the pack and what is there
    std::vector<std::string> args;  // run in the directory laid out
    std::string input;              // standard input, or the keys typed on the terminal
};

void sample_with_readme(const std::string& dir) {
    write_file(dir + "/sample.mox", read_file(SOURCE_DIR "/sample/sample.mox"));
    mkdir((dir + "/out").c_str(), 0755);
    write_file(dir + "/out/README.TXT", "old");
}

void pack(const std::string& dir, const std::string& bytes) { write_file(dir + "/test.mox", bytes); }

std::string names_pack() {
    std::string bad = entry_bytes({"BAD\bNAME", "x"});
    bad[0] ^= 1;
    return pack_header_bytes(6, 148 + 17, "TESTER\r") + nibble_swapped("Names\r\nand \x1b[31m\n") +
           entry_bytes({"DOCS\\A.TXT", "a"}) + bad + entry_bytes({"\x01SMILE\xDB.TXT", "smile"}) +
           entry_bytes({"AUX.TXT", "aux"}) + entry_bytes({"...", "dots"}) + entry_bytes({"..", ""});
}

std::string truncated_pack() {
    std::string whole = make_pack("", "TESTER", {{"WHOLE.TXT", "all"}, {"CUT.BIN", std::string(40000, 'c')}});
    return whole.substr(0, whole.size() - 30000);
}

const Golden cases[] = {
    {"sample", sample_with_readme, {"sample.mox", "out"}, "s"},
    {"keep", sample_with_readme, {"sample.mox", "out", "ignored"}, "n"},
    {"names", [](const std::string& d) { pack(d, names_pack()); mkdir((d + "/out").c_str(), 0755); },
     {"test.mox", "out"}, ""},
    {"truncated", [](const std::string& d) { pack(d, truncated_pack()); }, {"test.mox"}, ""},
    {"count", [](const std::string& d) {
         pack(d, pack_header_bytes(3, 148, "TESTER") + entry_bytes({"A", "1"}) + entry_bytes({"B", "2"}));
     }, {"test.mox", ""}, ""},
    {"notapack", [](const std::string& d) { pack(d, "This is no pack.\r\n"); }, {"test.mox"}, ""},
    {"missing", [](const std::string&) {}, {"none.mox", "out"}, ""},
    {"usage", [](const std::string&) {}, {}, ""},
    {"unwritable", [](const std::string& d) {
         pack(d, make_pack("", "TESTER", {{"..", "data"}, {"NEXT", "n"}}));
     }, {"test.mox"}, ""},
    // A destination that begins with "-" is still a destination.
    {"dashdest", [](const std::string& d) {
         pack(d, make_pack("", "TESTER", {{"A.TXT", "a"}}));
         mkdir((d + "/-l").c_str(), 0755);
     }, {"test.mox", "-l"}, ""},
};

// The terminal's run, with the input typed at its one question.
std::string screen_of(const Golden& c, const std::string& dir) {
    PtyRun r = pty_start(c.args, dir);
    if (!c.input.empty() && pty_wait_for(r, "(s/n) "))
        pty_type(r, c.input);
    int status = pty_finish(r);
    std::vector<std::string> rows = screen_rows(r.seen);
    return screen_text(rows) + "status " + std::to_string(status) + "\n";
}

TEST(Golden, ARunWithoutOptionsIsOnePointTwosByteForByte) {
    const char* record = getenv("TOLVEX_GOLDEN_RECORD");
    for (const Golden& c : cases) {
        std::string dir = scratch_dir();
        c.lay_out(dir);
        RunResult r = run_tolvex(c.args, c.input, dir);
        std::string terminal_dir = scratch_dir();
        c.lay_out(terminal_dir);
        std::string screen = screen_of(c, terminal_dir);
        std::string status = std::to_string(r.status) + "\n";
        std::string base = std::string(record != nullptr ? record : SOURCE_DIR "/tests/golden") +
                           "/" + c.name;
        if (record != nullptr) {
            write_file(base + ".out", r.out);
            write_file(base + ".err", r.err);
            write_file(base + ".status", status);
            write_file(base + ".screen", screen);
            continue;
        }
        EXPECT_EQ(r.out, read_file(base + ".out")) << c.name;
        EXPECT_EQ(r.err, read_file(base + ".err")) << c.name;
        EXPECT_EQ(status, read_file(base + ".status")) << c.name;
        EXPECT_EQ(screen, read_file(base + ".screen")) << c.name;
    }
}

}  // namespace
