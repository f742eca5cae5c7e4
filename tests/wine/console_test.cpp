// tolvex.exe on a console: under a pseudo-terminal Wine gives the program a
// console, CONOUT$ included, and draws that console's screen on the
// terminal. That console is made for the program alone, as a double-click
// makes one on Windows, so with its output on the screen the run ends with
// a last line and waits for a key. The tests read the screen back, the glyphs and the lines where
// they stand, answer the question with keys, and look at the terminal's
// modes afterwards.
#include <gtest/gtest.h>

#include <cstdint>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

// The screen that the bytes sent to the terminal leave: Wine's console
// sends text, carriage returns, line feeds and backspaces, and a few
// control sequences (cursor moves, erasing to the end of the row); colours
// and the cursor's visibility don't change the text. Each cell holds one
// character as UTF-8.
struct Screen {
    int rows = 25;
    int cols = 200;  // the size pty_start gives the terminal
    std::vector<std::vector<std::string>> cells;
    int row = 0;
    int col = 0;
};

void line_feed(Screen& s) {
    if (s.row + 1 < s.rows) {
        s.row++;
        return;
    }
    s.cells.erase(s.cells.begin());
    s.cells.push_back(std::vector<std::string>(s.cols, " "));
}

void erase(Screen& s, int r, int from, int to) {
    for (int c = from; c < to && c < s.cols; c++)
        s.cells[r][c] = " ";
}

// Applies one control sequence ESC [ params final.
void csi(Screen& s, const std::string& params, char final) {
    std::vector<int> n;
    int v = -1;
    for (char c : params) {
        if (c >= '0' && c <= '9') {
            v = (v < 0 ? 0 : v * 10) + (c - '0');
        } else if (c == ';') {
            n.push_back(v);
            v = -1;
        }
    }
    n.push_back(v);
    auto arg = [&](size_t i, int dflt) { return i < n.size() && n[i] > 0 ? n[i] : dflt; };
    if (!params.empty() && params[0] == '?')
        return;  // modes: the cursor's visibility
    switch (final) {
    case 'A': s.row = std::max(0, s.row - arg(0, 1)); break;
    case 'B': s.row = std::min(s.rows - 1, s.row + arg(0, 1)); break;
    case 'C': s.col = std::min(s.cols - 1, s.col + arg(0, 1)); break;
    case 'D': s.col = std::max(0, s.col - arg(0, 1)); break;
    case 'G': s.col = std::min(s.cols - 1, arg(0, 1) - 1); break;
    case 'd': s.row = std::min(s.rows - 1, arg(0, 1) - 1); break;
    case 'H': case 'f':
        s.row = std::min(s.rows - 1, arg(0, 1) - 1);
        s.col = std::min(s.cols - 1, arg(1, 1) - 1);
        break;
    case 'K': {
        int mode = n[0] < 0 ? 0 : n[0];
        erase(s, s.row, mode == 0 ? s.col : 0, mode == 1 ? s.col + 1 : s.cols);
        break;
    }
    case 'J': {
        int mode = n[0] < 0 ? 0 : n[0];
        for (int r = 0; r < s.rows; r++)
            if ((mode == 0 && r > s.row) || (mode == 1 && r < s.row) || mode >= 2)
                erase(s, r, 0, s.cols);
        if (mode == 0)
            erase(s, s.row, s.col, s.cols);
        break;
    }
    case 'X': erase(s, s.row, s.col, s.col + arg(0, 1)); break;
    default: break;  // colours
    }
}

Screen screen_of(const std::string& bytes) {
    Screen s;
    s.cells.assign(s.rows, std::vector<std::string>(s.cols, " "));
    size_t i = 0;
    while (i < bytes.size()) {
        unsigned char b = static_cast<unsigned char>(bytes[i]);
        if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            size_t j = i + 2;
            while (j < bytes.size() && !(bytes[j] >= 0x40 && bytes[j] <= 0x7E))
                j++;
            if (j < bytes.size())
                csi(s, bytes.substr(i + 2, j - i - 2), bytes[j]);
            i = j + 1;
        } else if (b == 0x1B && i + 1 < bytes.size() && bytes[i + 1] == ']') {
            size_t j = bytes.find('\a', i);  // a title: not on the screen
            i = j == std::string::npos ? bytes.size() : j + 1;
        } else if (b == '\r') {
            s.col = 0;
            i++;
        } else if (b == '\n') {
            line_feed(s);
            i++;
        } else if (b == '\b') {
            s.col = std::max(0, s.col - 1);
            i++;
        } else if (b < 0x20) {
            i++;
        } else {
            size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
            if (s.col >= s.cols) {
                s.col = 0;
                line_feed(s);
            }
            s.cells[s.row][s.col++] = bytes.substr(i, len);
            i += len;
        }
    }
    return s;
}

// The rows of the screen with their trailing blanks dropped, and the
// blank rows at the bottom.
std::vector<std::string> rows_of(const std::string& bytes) {
    Screen s = screen_of(bytes);
    std::vector<std::string> rows;
    for (auto& cells : s.cells) {
        std::string r;
        for (auto& c : cells)
            r += c;
        r.erase(r.find_last_not_of(' ') + 1);
        rows.push_back(r);
    }
    while (!rows.empty() && rows.back().empty())
        rows.pop_back();
    return rows;
}

std::string all_rows(const std::vector<std::string>& rows) {
    std::string t;
    for (auto& r : rows)
        t += r + "\n";
    return t;
}

bool has_row(const std::vector<std::string>& rows, const std::string& row) {
    return std::find(rows.begin(), rows.end(), row) != rows.end();
}

struct ConsoleFixture {
    std::string dir;  // holds test.mox and out/; the program runs here
    std::string dest;
};

ConsoleFixture console_pack(const std::string& comment, const std::vector<PackEntry>& entries) {
    ConsoleFixture f;
    f.dir = scratch_dir();
    f.dest = f.dir + "/out";
    mkdir(f.dest.c_str(), 0755);
    write_file(f.dir + "/test.mox", make_pack(comment, "TESTER", entries));
    return f;
}

struct Modes {
    tcflag_t iflag, oflag, lflag;
    bool operator==(const Modes& o) const {
        return iflag == o.iflag && oflag == o.oflag && lflag == o.lflag;
    }
};

Modes modes_of(const PtyRun& r) {
    struct termios t;
    tcgetattr(r.slave, &t);
    return {t.c_iflag, t.c_oflag, t.c_lflag};
}

bool still_running(const PtyRun& r) {
    int st;
    return waitpid(r.pid, &st, WNOHANG) == 0;
}

// The short name Wine gives a long one in the directory (aliases of its
// own making, such as LONG~IFV.TXT), from cmd's "dir /x"; "" when none.
std::string short_name(const std::string& dir, const std::string& long_name) {
    std::string cmd = "cd '" + dir + "' && WINEDEBUG=-all " TOLVEX_WINE
                      " cmd /c dir /x </dev/null 2>/dev/null";
    FILE* p = popen(cmd.c_str(), "r");
    if (p == nullptr)
        return "";
    std::string listing;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0)
        listing.append(buf, n);
    pclose(p);
    // ... <size>  LONG~IFV.TXT LongVictimFile.txt\r\n
    size_t at = listing.find(" " + long_name + "\r");
    if (at == std::string::npos)
        return "";
    size_t start = listing.rfind(' ', at - 1);
    return listing.substr(start + 1, at - start - 1);
}

const std::string close_window = " Press any key to close this window.";

std::string files_in(const std::string& dir) {
    return "Files extracted to " + windows_path(dir) + "." + close_window;
}

// In a console of its own the run ends with its last line and then waits:
// still there a while later, it ends when a key is typed, with the status
// the run had.
int close_own_console(PtyRun& r) {
    EXPECT_TRUE(pty_wait_for(r, "close this window.", 20000)) << r.seen;
    pty_wait_for(r, "nothing comes", 700);
    EXPECT_TRUE(still_running(r)) << "the window closed without a key";
    pty_type(r, "x");
    return pty_finish(r, 20000);
}

}  // namespace

// The direct console is CONOUT$: with standard output in a file, the
// progress and result lines are on the screen and the file has exactly the
// redirected bytes. With the output collected elsewhere the window is not
// held open. A name's backspace and line feed are drawn as their glyphs,
// so the result line shows the name that is on disk.
TEST(WineConsole, ResultLinesOnTheScreenWithOutputRedirected) {
    std::string odd = "AB\x08" "C\x0A" "DE";
    ConsoleFixture f = console_pack("COMMENT \xFE\n", {{"A.TXT", "abc"}, {odd, "x"}});
    std::string log = f.dir + "/log";
    PtyRun r = pty_start({"test.mox", "out"}, f.dir, log);
    EXPECT_EQ(pty_finish(r, 20000), 0);
    std::vector<std::string> rows = rows_of(r.seen);
    std::vector<std::string> want = {
        square + " UnPacked " + right30("out\\A.TXT") + "    (3 bytes)",
        // out\AB◘C◙DE: 11 characters on screen
        square + " UnPacked " + std::string(19, ' ') + "out\\AB\u25D8C\u25D9DE" + "    (1 bytes)",
    };
    EXPECT_EQ(rows, want) << all_rows(rows);
    EXPECT_EQ(read_file(log), banner_text + "COMMENT \xFE\r\n\xFE File packed by TESTER\r\n" +
                                  "\xFE Extracting to out\\\r\n" +
                                  "\xFE Tolvex: 2 file(s) processed.\r\n");
    EXPECT_EQ(list_dir(f.dest), (std::vector<std::string>{"A.TXT", "AB\u25D8C\u25D9DE"}));
}

// Every progress line reaches the screen, one per block of 16,000 bytes,
// the last with the whole size, each drawn before the next is drawn over
// it: the terminal receives each one.
TEST(WineConsole, EveryProgressLineReachesTheScreen) {
    ConsoleFixture f = console_pack("", {{"BIG.BIN", std::string(80001, 'b')}});
    PtyRun r = pty_start({"test.mox", "out"}, f.dir, f.dir + "/log");
    EXPECT_EQ(pty_finish(r, 20000), 0);
    std::vector<std::string> counts;
    const std::string line = square + " UnPacking out\\BIG.BIN ... ";
    for (size_t at = r.seen.find(line); at != std::string::npos; at = r.seen.find(line, at + 1)) {
        size_t from = at + line.size();
        counts.push_back(r.seen.substr(from, r.seen.find_first_not_of("0123456789", from) - from));
    }
    EXPECT_EQ(counts, (std::vector<std::string>{"16000", "32000", "48000", "64000", "80000", "80001"}))
        << r.seen;
    std::vector<std::string> rows = rows_of(r.seen);
    EXPECT_EQ(rows, (std::vector<std::string>{square + " UnPacked " + right30("out\\BIG.BIN") +
                                              "    (80001 bytes)"}))
        << all_rows(rows);
}

// Standard output on the console: code page 437 drawn as its glyphs, an
// escape byte of the comment as the arrow, so nothing clears the screen or
// changes colour.
TEST(WineConsole, TextIsDrawnAsGlyphsAndNoEscapeSequenceActs) {
    // A backspace at the left edge stays there; the bell is heard, not seen.
    std::string comment = "Hola \xAD" "amigo! \xA8Listo? \x1b[2J\x1b[31m \xB0\xDB\xC9\xCD\xBB\n"
                          "\b\aedge\n";
    ConsoleFixture f = console_pack(comment, {{"A.TXT", "x"}});
    PtyRun r = pty_start({"test.mox", "out"}, f.dir);
    EXPECT_EQ(close_own_console(r), 0);
    std::vector<std::string> rows = rows_of(r.seen);
    std::vector<std::string> want = {
        " Tolvex, DOS version - Copyright (c) 2026 the Tolvex developers",
        "",
        "Hola \u00A1amigo! \u00BFListo? \u2190[2J\u2190[31m \u2591\u2588\u2554\u2550\u2557",
        "edge",
        square + " File packed by TESTER",
        square + " Extracting to out\\",
        square + " UnPacked " + right30("out\\A.TXT") + "    (1 bytes)",
        square + " Tolvex: 1 file(s) processed.",
        files_in(f.dest),
    };
    EXPECT_EQ(rows, want) << all_rows(rows);
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "x");
}

// The question on the console: keys without echo, a cursor key, a function
// key, Alt with S or N, and Ctrl-C ignored (Wine's console turns Ctrl-C into
// an event, which the program drops at the question), and the terminal as
// it was when the program ends. (A key typed before the question can't be tried here:
// Wine's console leaves the terminal in line mode until the program reads,
// so such a key reaches the console only after the question.)
TEST(WineConsole, QuestionTakesKeysWithoutEchoAndTheTerminalIsPutBack) {
    ConsoleFixture f = console_pack("", {{"A.TXT", "new"}, {"B.TXT", "new"}});
    write_file(f.dest + "/A.TXT", "old");
    write_file(f.dest + "/B.TXT", "old");
    PtyRun r = pty_start({"test.mox", "out"}, f.dir);
    Modes before = modes_of(r);
    std::string asked = "\u00A1El fichero out\\A.TXT ya existe! \u00BFDesea sobreescribirlo? (s/n)";
    ASSERT_TRUE(pty_wait_for(r, "(s/n)", 20000)) << r.seen;
    usleep(300000);
    std::vector<std::string> at_question = rows_of(r.seen);
    EXPECT_TRUE(has_row(at_question, asked)) << all_rows(at_question);

    pty_type(r, "x");
    pty_type(r, "\x1b[A");
    pty_type(r, "\x1bOP");
    pty_type(r, "\x03");
    // Alt with a letter: a terminal sends ESC and the letter, and Wine's
    // console reports the letter with Alt held.
    for (const char* alt : {"\x1bs", "\x1bS", "\x1bn", "\x1bN"})
        pty_type(r, alt);
    pty_wait_for(r, "nothing comes", 700);
    EXPECT_TRUE(still_running(r)) << "Ctrl-C or an Alt key ended the question";
    EXPECT_EQ(rows_of(r.seen), at_question) << "keys must not be echoed";
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old");

    pty_type(r, "S");
    ASSERT_TRUE(pty_wait_for(r, "B.TXT ya existe!", 20000)) << r.seen;
    usleep(200000);
    pty_type(r, "n");
    EXPECT_EQ(close_own_console(r), 0);
    EXPECT_EQ(modes_of(r), before);
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new");
    EXPECT_EQ(read_file(f.dest + "/B.TXT"), "old");
    std::vector<std::string> rows = rows_of(r.seen);
    EXPECT_TRUE(has_row(rows, square + " UnPacked " + right30("out\\A.TXT") + "    (3 bytes)"))
        << all_rows(rows);
    EXPECT_TRUE(has_row(rows, square + " Skipped " + right30("out\\B.TXT") + "    (3 bytes)"))
        << all_rows(rows);
    EXPECT_TRUE(has_row(rows, square + " Tolvex: 2 file(s) processed.")) << all_rows(rows);
}

// With standard error in a file (2> err.log), the question is drawn on
// the console too, where its key is typed, and the file gets exactly the
// bytes it always had; the window is not held open. (With standard output redirected as well, Wine
// gives the program no console at all, so "> run.log 2>&1" can't be tried
// here.)
TEST(WineConsole, TheQuestionIsOnTheScreenWhenStandardErrorIsNot) {
    ConsoleFixture f = console_pack("", {{"A.TXT", "new"}});
    write_file(f.dest + "/A.TXT", "old");
    PtyIo io;
    io.err = f.dir + "/err.log";
    PtyRun r = pty_start({"test.mox", "out"}, f.dir, io);
    ASSERT_TRUE(pty_wait_for(r, "(s/n)", 20000)) << r.seen;
    usleep(300000);
    std::vector<std::string> at_question = rows_of(r.seen);
    EXPECT_TRUE(has_row(at_question, "\u00A1El fichero out\\A.TXT ya existe! "
                                     "\u00BFDesea sobreescribirlo? (s/n)"))
        << all_rows(at_question);
    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r, 20000), 0);
    EXPECT_TRUE(has_row(rows_of(r.seen), square + " UnPacked " + right30("out\\A.TXT") +
                                             "    (3 bytes)"))
        << all_rows(rows_of(r.seen));
    EXPECT_EQ(read_file(f.dir + "/err.log"), "\r\r\n\xAD" "El fichero out\\A.TXT ya existe! \xA8"
                                             "Desea sobreescribirlo? (s/n) \r\r\n");
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new");
}

// The last line of a console of its own says where the files went: the
// destination, absolute, or the current directory when none was given; a
// run that wrote no file says so. The program then waits for a key typed
// at the console and ends with the status the run had. (Wine's console
// reads its keys from the terminal on standard input, so the pack given as
// standard input can't be tried here.)
TEST(WineOwnConsole, TheLastLineSaysWhereTheFilesWentAndAKeyClosesIt) {
    std::string none = "No file was extracted." + close_window;
    struct { std::vector<std::string> args; bool in_out; bool cut; int status; } cases[] = {
        {{"test.mox", "out"}, false, false, 0},
        {{"..\\test.mox"}, true, false, 0},
        {{"test.mox", "out"}, false, true, 3},
        {{}, false, false, 1},  // double-clicked: the usage line
        {{"missing.mox", "out"}, false, false, 2},
    };
    for (auto& c : cases) {
        ConsoleFixture f = console_pack("", {{"A.TXT", "a"}, {"B.TXT", "b"}});
        std::string pack = f.dir + "/test.mox";
        if (c.cut) {
            std::string whole = read_file(pack);
            write_file(pack, whole.substr(0, whole.size() - 1));
        }
        PtyRun r = pty_start(c.args, c.in_out ? f.dest : f.dir);
        std::string what = (c.args.empty() ? "no pack" : c.args[0]) + " status " +
                           std::to_string(c.status);
        EXPECT_EQ(close_own_console(r), c.status) << what;
        std::vector<std::string> rows = rows_of(r.seen);
        std::string last = c.status == 0 || c.status == 3 ? files_in(f.dest) : none;
        EXPECT_FALSE(rows.empty());
        if (!rows.empty())
            EXPECT_EQ(rows.back(), last) << what << "\n" << all_rows(rows);
    }
}

// In a console shared with cmd (cmd /c, as a script runs it) the run ends
// as it always did: no line more, no wait.
TEST(WineOwnConsole, ASharedConsoleIsNotHeldOpen) {
    ConsoleFixture f = console_pack("", {{"A.TXT", "a"}});
    PtyIo io;
    io.bin = "cmd";
    PtyRun r = pty_start({"/c", windows_path(TOLVEX_BIN), "test.mox", "out"}, f.dir, io);
    EXPECT_EQ(pty_finish(r, 20000), 0);
    std::vector<std::string> rows = rows_of(r.seen);
    EXPECT_TRUE(has_row(rows, square + " Tolvex: 1 file(s) processed.")) << all_rows(rows);
    EXPECT_EQ(r.seen.find("close this window"), std::string::npos) << all_rows(rows);
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "a");
}

// --hold holds any console, one shared with cmd too, and -d names the
// folder beside the pack on its last line.
TEST(WineOwnConsole, HoldHoldsASharedConsoleToo) {
    ConsoleFixture f = console_pack("", {{"A.TXT", "a"}});
    PtyIo io;
    io.bin = "cmd";
    PtyRun r = pty_start({"/c", windows_path(TOLVEX_BIN), "--hold", "-d", "test.mox"}, f.dir, io);
    EXPECT_EQ(close_own_console(r), 0);
    std::vector<std::string> rows = rows_of(r.seen);
    EXPECT_TRUE(has_row(rows, files_in(f.dir + "/test"))) << all_rows(rows);
    EXPECT_EQ(read_file(f.dir + "/test/A.TXT"), "a");
}

// The last line draws the folder as every message draws a name: a
// character code page 437 lacks is "?".
TEST(WineOwnConsole, HoldDrawsTheFolderAsTheMessagesDo) {
    ConsoleFixture f = console_pack("", {{"A.TXT", "a"}});
    const std::string pack = "\u20AC\u6F22 \u00D1.MOX";
    write_file(f.dir + "/" + pack, read_file(f.dir + "/test.mox"));
    PtyIo io;
    io.bin = "cmd";
    PtyRun r = pty_start({"/c", windows_path(TOLVEX_BIN), "--hold", "-d", pack}, f.dir, io);
    EXPECT_EQ(close_own_console(r), 0);
    std::vector<std::string> rows = rows_of(r.seen);
    EXPECT_TRUE(has_row(rows, "Files extracted to " + windows_path(f.dir) + "\\?? \u00D1." +
                                  close_window))
        << all_rows(rows);
    EXPECT_EQ(read_file(f.dir + "/" + pack.substr(0, pack.size() - 4) + "/A.TXT"), "a");
}

// With 8.3 names a stored name that is a long file's short alias opens that
// file: the question and the result line name it as it is kept, so the
// user is asked about the file that would be replaced.
TEST(WineConsole, AShortAliasIsShownAsTheFileItOpens) {
    ConsoleFixture f = console_pack("", {});
    write_file(f.dest + "/LongVictimFile.txt", "old");
    write_file(f.dest + "/AnotherLongName.txt", "old");
    std::string kept = short_name(f.dest, "LongVictimFile.txt");
    std::string replaced = short_name(f.dest, "AnotherLongName.txt");
    ASSERT_NE(kept.find('~'), std::string::npos) << kept;
    ASSERT_NE(replaced.find('~'), std::string::npos) << replaced;
    write_file(f.dir + "/test.mox",
               make_pack("", "TESTER", {{kept, "new"}, {"DIR\\" + replaced, "new"}}));
    PtyRun r = pty_start({"test.mox", "out"}, f.dir);
    ASSERT_TRUE(pty_wait_for(r, "LongVictimFile.txt ya existe!", 20000)) << r.seen;
    usleep(200000);
    pty_type(r, "n");
    ASSERT_TRUE(pty_wait_for(r, "AnotherLongName.txt ya existe!", 20000)) << r.seen;
    usleep(200000);
    pty_type(r, "s");
    EXPECT_EQ(close_own_console(r), 0);
    std::vector<std::string> rows = rows_of(r.seen);
    EXPECT_TRUE(has_row(rows, "\u00A1El fichero out\\LongVictimFile.txt ya existe! "
                              "\u00BFDesea sobreescribirlo? (s/n)"))
        << all_rows(rows);
    EXPECT_TRUE(has_row(rows, square + " Skipped " + right30("out\\LongVictimFile.txt") +
                                  "    (3 bytes)"))
        << all_rows(rows);
    EXPECT_TRUE(has_row(rows, square + " UnPacked " + right30("out\\AnotherLongName.txt") +
                                  "    (3 bytes)"))
        << all_rows(rows);
    EXPECT_EQ(read_file(f.dest + "/LongVictimFile.txt"), "old");
    EXPECT_EQ(read_file(f.dest + "/AnotherLongName.txt"), "new");
    EXPECT_EQ(list_dir(f.dest),
              (std::vector<std::string>{"AnotherLongName.txt", "LongVictimFile.txt"}));
}
