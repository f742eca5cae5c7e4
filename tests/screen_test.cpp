// What the screen shows is what was written: on a terminal every byte of a
// name or path in a message is drawn as its glyph, so no stored name can
// move the cursor, ring the bell or write over its own line, while the
// message's own line ends act. Redirected, the same messages keep the
// name's bytes as they are, a line feed going out as CR LF as every line
// feed of a text channel does.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "packwriter.h"
#include "support.h"

namespace {

// Stored as EVIL.EXE, eight backspaces and NOTE.TXT: drawn raw, the screen
// would show NOTE.TXT for the file EVIL.EXE◘◘◘◘◘◘◘◘NOTE.TXT.
const std::string spoof = "EVIL.EXE" + std::string(8, '\b') + "NOTE.TXT";
const std::string spoof_drawn = "EVIL.EXE" + [] {
    std::string s;
    for (int i = 0; i < 8; i++)
        s += "\u25D8";
    return s;
}() + "NOTE.TXT";

// A rejected name with the bell, a tab, a line feed and a carriage return.
const std::string odd = "BAD\a\t\n\rEND";
const std::string odd_drawn = "BAD\u2022\u25CB\u25D9\u266A" "END";
const std::string odd_redirected = "BAD\a\t\r\n\rEND";

// Packed by a name with a backspace and a carriage return in it.
const std::string packer = "TEST\bER\r";
const std::string packer_drawn = "TEST\u25D8ER\u266A";

// The spoofing entry, already on disk so that the question comes, and the
// rejected one.
Fixture spoofed_pack() {
    std::string bad = entry_bytes({odd, "x"});
    bad[0] ^= 1;
    Fixture s = pack_with(pack_header_bytes(2, 148, packer) + entry_bytes({spoof, "evil"}) + bad);
    write_file(s.dest + "/" + spoof_drawn, "old");
    return s;
}

// The bytes that may reach a terminal: no control but the messages' own
// line ends (a text channel's CR LF reaches the terminal's output as
// CR CR LF), the console's move down (ESC D), and the carriage return that
// ends a progress line before the next line of the console.
void only_line_ends(const std::string& seen) {
    for (char c : {'\a', '\b', '\t'})
        EXPECT_EQ(seen.find(c), std::string::npos) << "control " << int(c) << " in " << seen;
    for (size_t at = seen.find('\n'); at != std::string::npos; at = seen.find('\n', at + 1))
        EXPECT_EQ(seen[at - 1], '\r') << "a line feed of a name at " << at;
    for (size_t at = seen.find('\r'); at != std::string::npos; at = seen.find('\r', at + 1)) {
        std::string next = seen.substr(at + 1, square.size());
        EXPECT_TRUE(next[0] == '\n' || next[0] == '\r' || next.compare(0, 2, "\x1b" "D") == 0 ||
                    next == square || at + 1 == seen.size())
            << "a carriage return of a name at " << at;
    }
}

TEST(Screen, EveryNameInAMessageIsDrawnAsItsGlyphs) {
    Fixture s = spoofed_pack();
    PtyRun r = pty_start({s.pack, s.dest}, "");
    std::string path = s.dest + "/" + spoof_drawn;
    ASSERT_TRUE(pty_wait_for(r, "\u00A1El fichero " + path + " ya existe! ")) << r.seen;
    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r), 0);
    for (const std::string& line : {
             square + " File packed by " + packer_drawn + "\r\r\n",
             square + " UnPacking " + path + " ... 4\r",
             square + " UnPacked " + path + "    (4 bytes)   \r\x1b" "D",
             square + " Bad filename '" + odd_drawn + "'; skipping file...\r\r\n",
         })
        EXPECT_NE(r.seen.find(line), std::string::npos) << line << "\nin\n" << r.seen;
    only_line_ends(r.seen);
    EXPECT_EQ(read_file(path), "evil");
}

TEST(Screen, WithOutputRedirectedTheConsoleDrawsAndTheLogKeepsTheBytes) {
    Fixture s = spoofed_pack();
    std::string log = s.dir + "/log";
    PtyRun r = pty_start({s.pack, s.dest}, "", log);
    std::string path = s.dest + "/" + spoof_drawn;
    ASSERT_TRUE(pty_wait_for(r, "\u00A1El fichero " + path + " ya existe! ")) << r.seen;
    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_NE(r.seen.find(square + " UnPacked " + path + "    (4 bytes)   \r\x1b" "D"),
              std::string::npos)
        << r.seen;
    only_line_ends(r.seen);
    EXPECT_EQ(read_file(log), banner_text + "\xFE File packed by " + packer + "\r\n" +
                                  "\xFE Extracting to " + s.dest + "/\r\n" +
                                  "\xFE Bad filename '" + odd_redirected + "'; skipping file...\r\n" +
                                  "\xFE Tolvex: 2 file(s) processed.\r\n");
}

TEST(Screen, RedirectedEveryChannelKeepsTheNamesBytes) {
    // The question on standard error too, and the command line's text: a
    // ◘ typed in the destination is its code page 437 byte.
    Fixture s = spoofed_pack();
    std::string dest = s.dir + "/d\u25D8";
    mkdir(dest.c_str(), 0755);
    write_file(dest + "/" + spoof_drawn, "old");
    RunResult r = run_tolvex({s.pack, dest}, "s");
    EXPECT_EQ(r.status, 0);
    std::string shown = s.dir + "/d\b/" + spoof;
    EXPECT_EQ(r.err, "\r\r\n\xAD" "El fichero " + shown + " ya existe! \xA8" +
                         "Desea sobreescribirlo? (s/n) \r\r\n");
    EXPECT_EQ(r.out, banner_text + "\xFE File packed by " + packer + "\r\n" +
                         "\xFE Extracting to " + s.dir + "/d\b/\r\n" +
                         "\xFE Bad filename '" + odd_redirected + "'; skipping file...\r\n" +
                         "\xFE Tolvex: 2 file(s) processed.\r\n");
    EXPECT_EQ(read_file(dest + "/" + spoof_drawn), "evil");
}

}  // namespace
