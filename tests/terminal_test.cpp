// The program on a real pseudo-terminal: the question answered with keys,
// no echo, the terminal's mode put back, the direct console's progress and
// result lines, and code page 437 drawn as UTF-8.
#include <gtest/gtest.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <termios.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

static const std::string asked = "\u00BFDesea sobreescribirlo? (s/n) ";

TEST(Terminal, QuestionTakesKeysWithoutEchoAndPutsTheModeBack) {
    Fixture f = pack_of({{"A.TXT", "new"}, {"B.TXT", "new"}});
    write_file(f.dest + "/A.TXT", "old");
    write_file(f.dest + "/B.TXT", "old");
    PtyRun r = pty_start({f.pack, f.dest}, "");
    tcflag_t before = pty_modes(r).c_lflag;
    ASSERT_TRUE(before & ECHO);

    ASSERT_TRUE(pty_wait_for(r, "\u00A1El fichero " + f.dest + "/A.TXT ya existe! " + asked));
    usleep(100000);
    tcflag_t waiting = pty_modes(r).c_lflag;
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
    EXPECT_EQ(pty_modes(r).c_lflag, before);
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new");
    EXPECT_EQ(read_file(f.dest + "/B.TXT"), "old");
    EXPECT_NE(r.seen.find(square + " Skipped " + right30(f.dest + "/B.TXT") + "    (3 bytes)   "),
              std::string::npos);
}

// The progress lines in the bytes the terminal was sent, in order, each up
// to its carriage return.
static std::vector<std::string> progress_lines(const std::string& seen) {
    std::vector<std::string> lines;
    const std::string head = square + " UnPacking ";
    for (size_t at = seen.find(head); at != std::string::npos; at = seen.find(head, at + 1)) {
        size_t cr = seen.find('\r', at);
        lines.push_back(seen.substr(at, cr == std::string::npos ? cr : cr + 1 - at));
    }
    return lines;
}

// The lines an entry of n bytes written to the path has: one per block of
// up to 16,000 bytes passed, the last with the whole size.
static std::vector<std::string> block_lines(const std::string& path, size_t n) {
    std::vector<std::string> lines;
    for (size_t t = 16000; t < n + 16000; t += 16000)
        lines.push_back(square + " UnPacking " + path + " ... " + std::to_string(t < n ? t : n) +
                        "\r");
    return lines;
}

TEST(Terminal, EveryProgressLineReachesTheTerminalThenTheResultLine) {
    std::vector<PackEntry> small;
    for (int i = 0; i < 300; i++)
        small.push_back({"F" + std::to_string(i), std::string(1000, 's')});
    small.push_back({"LAST", std::string(16000, 'l')});
    struct {
        const char* what;
        std::vector<PackEntry> entries;
        const char* kept;  // an entry already on disk, answered "n"
    } cases[] = {
        {"an empty entry, then one block", {{"EMPTY", ""}, {"ONE", std::string(16000, 'o')}}, ""},
        {"one byte more than a block", {{"TWO", std::string(16001, 't')}}, ""},
        {"an entry of several reads", {{"BIG", std::string(5000000, 'b')}}, ""},
        {"many small entries", small, ""},
        {"a skipped entry, then one written",
         {{"KEPT", std::string(40000, 'k')}, {"AFTER", std::string(20000, 'a')}}, "KEPT"},
    };
    for (auto& c : cases) {
        Fixture f = pack_of(c.entries);
        if (*c.kept != '\0')
            write_file(f.dest + "/" + c.kept, "old");
        PtyRun r = pty_start({f.pack, f.dest}, "", f.dir + "/log");
        if (*c.kept != '\0') {
            ASSERT_TRUE(pty_wait_for(r, asked)) << c.what;
            pty_type(r, "n");
        }
        EXPECT_EQ(pty_finish(r, 30000), 0) << c.what;
        std::vector<std::string> want;
        for (const PackEntry& e : c.entries) {
            std::string path = f.dest + "/" + e.stored_name;
            bool kept = e.stored_name == c.kept;
            std::vector<std::string> lines;
            if (!kept)
                lines = block_lines(path, e.data.size());
            want.insert(want.end(), lines.begin(), lines.end());
            // The result line right after the last progress line.
            std::string result = square + (kept ? " Skipped " : " UnPacked ") + right30(path) +
                                 "    (" + std::to_string(e.data.size()) + " bytes)   \r\x1b" "D";
            EXPECT_NE(r.seen.find((lines.empty() ? "" : lines.back()) + result), std::string::npos)
                << c.what << ": " << result;
            EXPECT_EQ(read_file(path), kept ? "old" : e.data) << c.what;
        }
        EXPECT_EQ(progress_lines(r.seen), want) << c.what;
    }
}

TEST(Terminal, ConsoleLinesStayWhenOutputIsRedirected) {
    // The direct console is the terminal itself, not standard output, which
    // holds code page 437 text with CR LF line ends.
    Fixture f = pack_of({{"A", "abc"}}, "COMMENT \xFE\n");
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
    Fixture f = pack_of({{"A", "x"}}, comment);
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
        Fixture f = pack_of({{"A.TXT", "new"}});
        write_file(f.dest + "/A.TXT", "old");
        PtyRun r = pty_start({f.pack, f.dest}, "");
        tcflag_t before = pty_modes(r).c_lflag;
        ASSERT_TRUE(pty_wait_for(r, asked));
        usleep(100000);
        ASSERT_FALSE(pty_modes(r).c_lflag & ECHO);
        kill(r.pid, sig);
        EXPECT_EQ(pty_finish(r), 128 + sig);
        EXPECT_EQ(pty_modes(r).c_lflag, before) << sig;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old");
    }
}

// Under Node.js the program takes a signal only while a question waits for
// a key; in the middle of a run node ends at once, and what the console
// and standard output held is lost.
NATIVE_ONLY_TEST(Terminal, EndedBySignalTheConsoleSendsTheLinesItHolds) {
#ifdef TOLVEX_STATIC_PROGRAM
    GTEST_SKIP() << "tolvex is linked statically: it loads no library, a preloaded one neither";
#endif
    // The signal comes as the entry's file is closed, after its data and
    // before its result line: its progress lines are held for that line.
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        Fixture f = pack_of({{"BIG", std::string(40000, 'b')}});
        char dest[PATH_MAX];
        ASSERT_NE(realpath(f.dest.c_str(), dest), nullptr);
        const char* asan = getenv("ASAN_OPTIONS");
        std::string asan_before = asan != nullptr ? asan : "";
        setenv("ASAN_OPTIONS", (asan_before + ":verify_asan_link_order=0").c_str(), 1);
        setenv("LD_PRELOAD", ENDING_PRELOAD, 1);
        setenv("END_AT_CLOSE", (std::string(dest) + "/BIG").c_str(), 1);
        setenv("END_SIGNAL", std::to_string(sig).c_str(), 1);
        PtyRun r = pty_start({f.pack, f.dest}, "", f.dir + "/log");
        unsetenv("LD_PRELOAD");
        unsetenv("END_AT_CLOSE");
        unsetenv("END_SIGNAL");
        if (asan != nullptr)
            setenv("ASAN_OPTIONS", asan_before.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
        EXPECT_EQ(pty_finish(r), 128 + sig);
        EXPECT_EQ(progress_lines(r.seen), block_lines(f.dest + "/BIG", 40000)) << sig;
        EXPECT_EQ(r.seen.find(" UnPacked "), std::string::npos) << sig;
        EXPECT_EQ(read_file(f.dest + "/BIG"), std::string(40000, 'b')) << sig;
    }
}
