// The program on a real pseudo-terminal: the question answered with keys,
// no echo, the terminal's mode put back, the direct console's progress and
// result lines, and code page 437 drawn as UTF-8.
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "packwriter.h"
#include "screen.h"
#include "support.h"

static const std::string square = "\u25A0";
static const std::string asked = "\u00BFDesea sobreescribirlo? (s/n) ";

struct TermFixture {
    std::string dir;
    std::string dest;
    std::string pack;
};

static TermFixture term_pack(const std::string& comment, const std::vector<PackEntry>& entries) {
    TermFixture f;
    f.dir = scratch_dir();
    f.dest = f.dir + "/out";
    mkdir(f.dest.c_str(), 0755);
    f.pack = f.dir + "/test.mox";
    write_file(f.pack, make_pack(comment, "TESTER", entries));
    return f;
}

// A path as the result lines show it: right-aligned in 30 columns.
static std::string right30(const std::string& path) {
    return std::string(path.size() < 30 ? 30 - path.size() : 0, ' ') + path;
}

static tcflag_t local_modes(const PtyRun& r) {
    struct termios t;
    tcgetattr(r.slave, &t);
    return t.c_lflag;
}

TEST(Terminal, QuestionTakesKeysWithoutEchoAndPutsTheModeBack) {
    TermFixture f = term_pack("", {{"A.TXT", "new"}, {"B.TXT", "new"}});
    write_file(f.dest + "/A.TXT", "old");
    write_file(f.dest + "/B.TXT", "old");
    PtyRun r = pty_start({f.pack, f.dest}, "");
    tcflag_t before = local_modes(r);
    ASSERT_TRUE(before & ECHO);

    ASSERT_TRUE(pty_wait_for(r, "\u00A1El fichero " + f.dest + "/A.TXT ya existe! " + asked));
    usleep(100000);
    tcflag_t waiting = local_modes(r);
    EXPECT_FALSE(waiting & ECHO);
    EXPECT_FALSE(waiting & ICANON);
    EXPECT_FALSE(waiting & ISIG);
    size_t mark = r.seen.size();
    // Ctrl-C, a cursor key, a function key and a letter are all ignored.
    pty_type(r, "\x03");
    pty_type(r, "\x1b[A");
    pty_type(r, "\x1bOP\x1b[15~x");
    pty_wait_for(r, "nothing comes", 300);
    EXPECT_EQ(r.seen.substr(mark), "") << "keys must not be echoed";
    pty_type(r, "S");
    ASSERT_TRUE(pty_wait_for(r, "B.TXT ya existe! " + asked));
    pty_type(r, "n");
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_EQ(local_modes(r), before);
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new");
    EXPECT_EQ(read_file(f.dest + "/B.TXT"), "old");
    EXPECT_NE(r.seen.find(square + " Skipped " + right30(f.dest + "/B.TXT") + "    (3 bytes)   "),
              std::string::npos);
}

TEST(Terminal, ProgressAfterEveryBlockThenTheResultLine) {
    std::string data(16001, 'd');
    TermFixture f = term_pack("", {{"BIG", data}, {"NONE", ""}});
    PtyRun r = pty_start({f.pack, f.dest}, "");
    EXPECT_EQ(pty_finish(r), 0);
    std::string path = f.dest + "/BIG";
    std::string line = square + " UnPacking " + path + " ... ";
    std::string result = square + " UnPacked " + right30(path) + "    (16001 bytes)   \r\x1b" "D";
    // Both blocks came in one read: the second's line, 16001, goes out in
    // the same write as the result line, which covers it, and is left out.
    size_t at = r.seen.find(line + "16000\r" + result);
    ASSERT_NE(at, std::string::npos) << r.seen;
    std::string every = r.seen;
    every.insert(at + line.size() + 6, line + "16001\r");
    EXPECT_EQ(screen_rows(r.seen), screen_rows(every));
    // No progress for an empty entry, just its result with 0 bytes.
    std::string none = f.dest + "/NONE";
    EXPECT_NE(r.seen.find("\x1b" "D" + square + " UnPacked " + right30(none) + "    (0 bytes)   \r\x1b" "D"),
              std::string::npos);
    EXPECT_EQ(read_file(path), data);
}

TEST(Terminal, ConsoleLinesStayWhenOutputIsRedirected) {
    // The direct console is the terminal itself, not standard output, which
    // holds code page 437 text with CR LF line ends.
    TermFixture f = term_pack("COMMENT \xFE\n", {{"A", "abc"}});
    std::string log = f.dir + "/log";
    PtyRun r = pty_start({f.pack, f.dest}, "", log);
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_EQ(r.seen, square + " UnPacking " + f.dest + "/A ... 3\r" + square + " UnPacked " +
                          right30(f.dest + "/A") + "    (3 bytes)   \r\x1b" "D");
    EXPECT_EQ(read_file(log), banner_text + "COMMENT \xFE\r\n\xFE File packed by TESTER\r\n" +
                                  "\xFE Extracting to " + f.dest + "/\r\n" +
                                  "\xFE Tolvex: 1 file(s) processed.\r\n");
}

TEST(Terminal, TextIsDrawnAsUtf8AndNoEscapeSequenceGetsThrough) {
    std::string comment = "Hola \xAD" "amigo! \xA8Listo? \x1b[2J\x1b]0;title\x07 \xB0\xDB\n";
    TermFixture f = term_pack(comment, {{"A", "x"}});
    PtyRun r = pty_start({f.pack}, f.dest);
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_NE(r.seen.find("Hola \u00A1amigo! \u00BFListo? \u2190[2J\u2190]0;title\a \u2591\u2588\r"),
              std::string::npos)
        << r.seen;
    EXPECT_NE(r.seen.find(square + " File packed by TESTER"), std::string::npos);
    EXPECT_NE(r.seen.find(square + " UnPacked " + std::string(29, ' ') + "A    (1 bytes)   \r"),
              std::string::npos);
    EXPECT_NE(r.seen.find(square + " Tolvex: 1 file(s) processed."), std::string::npos);
    EXPECT_EQ(r.seen.find("\x1b["), std::string::npos);
    EXPECT_EQ(r.seen.find("\x1b]"), std::string::npos);
}

TEST(Terminal, EndedBySignalAtTheQuestionTheModeIsPutBack) {
    for (int sig : {SIGTERM, SIGHUP}) {
        TermFixture f = term_pack("", {{"A.TXT", "new"}});
        write_file(f.dest + "/A.TXT", "old");
        PtyRun r = pty_start({f.pack, f.dest}, "");
        tcflag_t before = local_modes(r);
        ASSERT_TRUE(pty_wait_for(r, asked));
        usleep(100000);
        ASSERT_FALSE(local_modes(r) & ECHO);
        kill(r.pid, sig);
        EXPECT_EQ(pty_finish(r), 128 + sig);
        EXPECT_EQ(local_modes(r), before) << sig;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old");
    }
}
