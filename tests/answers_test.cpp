// Who answers the overwrite question: only a key pressed after the question
// was shown, by the person who can see it. Never the pack's own bytes (the
// pack read as standard input), never keys typed ahead, never a terminal
// reached through a standard descriptor left closed; and the question is on
// the screen where the key is read, also after a stop and a continue.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

std::string head(const Fixture& f) {
    return banner_text + packed_by + "\xFE Extracting to " + f.dest + "/\r\n";
}

// The question as the terminal shows it.
std::string question_shown(const std::string& path) {
    return "\u00A1El fichero " + path + " ya existe! \u00BFDesea sobreescribirlo? (s/n) ";
}

size_t count_of(const std::string& s, const std::string& part) {
    size_t n = 0;
    for (size_t at = s.find(part); at != std::string::npos; at = s.find(part, at + 1))
        n++;
    return n;
}

// Data whose stored bytes hold s, S, n and N: read as keys, they answer.
std::string answering_data(size_t n) {
    std::string plain = nibble_swapped("sSnN");
    std::string s;
    while (s.size() < n)
        s += plain + static_cast<char>(s.size() & 0xFF);
    s.resize(n);
    return s;
}

bool same_modes(const struct termios& a, const struct termios& b) {
    return a.c_lflag == b.c_lflag && a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
           a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

bool waiting_raw(const PtyRun& r) {
    struct termios t = pty_modes(r);
    return !(t.c_lflag & (ECHO | ICANON | ISIG));
}

// Waits for the terminal to be in the question's raw mode, or out of it.
bool pty_raw(const PtyRun& r, bool raw, int timeout_ms = 5000) {
    for (int waited = 0; waiting_raw(r) != raw; waited += 10) {
        if (waited > timeout_ms)
            return false;
        usleep(10000);
    }
    return true;
}

bool still_running(const PtyRun& r) {
    int st;
    return waitpid(r.waited, &st, WNOHANG) == 0;
}

const std::vector<PackEntry> three = {
    {"A.TXT", "new A"}, {"B.BIN", answering_data(40000)}, {"C.TXT", "new C"}};

TEST(PackAsInput, WithoutATerminalEveryQuestionIsAnsweredNoAndNoByteIsLost) {
    for (bool piped : {false, true}) {
        Fixture f = pack_of(three);
        write_file(f.dest + "/A.TXT", "old A");
        write_file(f.dest + "/C.TXT", "old C");
        std::string pack = read_file(f.pack);
        RunResult r = piped ? run_tolvex_piped({"/dev/stdin", f.dest}, pack)
                            : run_tolvex({"/dev/stdin", f.dest}, pack);
        EXPECT_EQ(r.status, 0) << piped;
        EXPECT_EQ(r.err, question(f.dest + "/A.TXT") + question(f.dest + "/C.TXT")) << piped;
        EXPECT_EQ(r.out, head(f) + "\xFE Tolvex: 3 file(s) processed.\r\n") << piped;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old A") << piped;
        EXPECT_EQ(read_file(f.dest + "/B.BIN"), three[1].data) << piped;
        EXPECT_EQ(read_file(f.dest + "/C.TXT"), "old C") << piped;
    }
}

// Whether a terminal tells which device it is, whatever name it was opened
// by: without that (qemu-user lacks the ioctl), /dev/tty can't be known as
// the terminal standard error shows.
bool terminal_tells_its_device() {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0)
        return false;
    unsigned int dev;
    bool told = ioctl(slave, TIOCGDEV, &dev) == 0;
    close(master);
    close(slave);
    return told;
}

TEST(PackAsInput, OnATerminalTheKeysComeFromIt) {
    if (!terminal_tells_its_device())
        GTEST_SKIP() << "the terminal does not tell its device (TIOCGDEV), as under qemu-user: "
                        "the question is then shown twice";
    for (bool piped : {false, true}) {
        Fixture f = pack_of(three);
        write_file(f.dest + "/A.TXT", "old A");
        write_file(f.dest + "/C.TXT", "old C");
        PtyIo io;
        io.in = f.pack;
        io.in_piped = piped;
        PtyRun r = pty_start({"/dev/stdin", f.dest}, "", io);
        struct termios before = pty_modes(r);
        ASSERT_TRUE(pty_wait_for(r, question_shown(f.dest + "/A.TXT"))) << piped << r.seen;
        ASSERT_TRUE(pty_raw(r, true)) << piped;
        usleep(200000);
        EXPECT_TRUE(still_running(r)) << "answered by the pack's bytes";
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old A");
        pty_type(r, "s");
        ASSERT_TRUE(pty_wait_for(r, question_shown(f.dest + "/C.TXT"))) << piped;
        pty_type(r, "n");
        EXPECT_EQ(pty_finish(r), 0) << piped;
        EXPECT_TRUE(same_modes(pty_modes(r), before)) << piped;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new A") << piped;
        EXPECT_EQ(read_file(f.dest + "/B.BIN"), three[1].data) << piped;
        EXPECT_EQ(read_file(f.dest + "/C.TXT"), "old C") << piped;
        // Standard error is that terminal: the question is shown once.
        EXPECT_EQ(count_of(r.seen, "ya existe!"), 2u) << piped;
        EXPECT_NE(r.seen.find(square + " Tolvex: 3 file(s) processed."), std::string::npos);
    }
}

TEST(ClosedDescriptors, NoneLetsThePackAnswerOrReachTheTerminalRaw) {
    // The comment sets a window title and a colour if it reaches the
    // terminal unrendered.
    const std::string comment = "\x1b]0;taken\x07\x1b[31mRED \xAD\xA8\n";
    struct {
        int fd;
        bool answered;  // keys come from the terminal; without input, "n"
    } cases[] = {{0, false}, {1, true}, {2, true}};
    for (auto c : cases) {
        Fixture f = pack_of({{"A.TXT", "new"}, {"B.BIN", answering_data(3000)}}, comment);
        write_file(f.dest + "/A.TXT", "old");
        PtyIo io;
        (c.fd == 0 ? io.in : c.fd == 1 ? io.out : io.err) = "-";
        PtyRun r = pty_start({f.pack, f.dest}, "", io);
        if (c.answered) {
            ASSERT_TRUE(pty_wait_for(r, question_shown(f.dest + "/A.TXT"))) << c.fd << r.seen;
            pty_type(r, "s");
        }
        EXPECT_EQ(pty_finish(r), 0) << c.fd;
        EXPECT_EQ(raw_byte_in(r.seen), "") << c.fd << ": " << r.seen;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), c.answered ? "new" : "old") << c.fd;
        EXPECT_EQ(read_file(f.dest + "/B.BIN"), answering_data(3000)) << c.fd;
        // Standard output, where it is left open, shows the comment drawn.
        EXPECT_EQ(r.seen.find("\u2190]0;taken\a\u2190[31mRED \u00A1\u00BF") != std::string::npos,
                  c.fd != 1)
            << c.fd;
        EXPECT_NE(r.seen.find(square + " UnPacked " + right30(f.dest + "/B.BIN")),
                  std::string::npos)
            << c.fd;
    }
}

TEST(TypedAhead, KeysTypedBeforeTheQuestionDoNotAnswerIt) {
    // The pack comes through a FIFO, so the run can be held inside a big
    // entry while the user types the next command, s included.
    std::string big = answering_data(100000);
    Fixture f = pack_of({{"BIG", big}, {"A.TXT", "new"}});
    write_file(f.dest + "/A.TXT", "old");
    std::string fifo = f.dir + "/pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    PtyRun r = pty_start({fifo, f.dest}, "");
    ASSERT_TRUE(pty_wait_for(r, "Tolvex, DOS version"));
    int w = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(w, 0);
    std::string pack = read_file(f.pack);
    const size_t first = 148 + 144 + 50000;
    ASSERT_EQ(write(w, pack.data(), first), static_cast<ssize_t>(first));
    ASSERT_TRUE(pty_wait_for(r, " UnPacking " + f.dest + "/BIG ... 48000\r")) << r.seen;

    pty_type(r, "ls\rs");
    ASSERT_TRUE(pty_wait_for(r, "ls\r\ns")) << "the terminal echoes what is typed ahead";
    ASSERT_EQ(write(w, pack.data() + first, pack.size() - first),
              static_cast<ssize_t>(pack.size() - first));
    close(w);
    ASSERT_TRUE(pty_wait_for(r, question_shown(f.dest + "/A.TXT"))) << r.seen;
    usleep(300000);
    EXPECT_TRUE(still_running(r)) << "a key typed before the question answered it";
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "old");

    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new");
    EXPECT_EQ(read_file(f.dest + "/BIG"), big);
}

TEST(QuestionOnScreen, StandardErrorRedirectedTheTerminalShowsItToo) {
    // `> run.log 2>&1`: the log gets every byte as before (the question
    // first, standard output being collected), the screen the question,
    // then the entry's lines under it.
    Fixture f = pack_of({{"A.TXT", "new"}});
    write_file(f.dest + "/A.TXT", "old");
    std::string path = f.dest + "/A.TXT";
    std::string log = f.dir + "/run.log";
    PtyIo io;
    io.out = log;
    io.err = "&1";
    PtyRun r = pty_start({f.pack, f.dest}, "", io);
    ASSERT_TRUE(pty_wait_for(r, question_shown(path))) << r.seen;
    ASSERT_TRUE(pty_raw(r, true));
    pty_type(r, "s");
    EXPECT_EQ(pty_finish(r), 0);
    EXPECT_EQ(r.seen, "\r\x1b" "D" + question_shown(path) + "\r\x1b" "D" + square +
                          " UnPacking " + path + " ... 3\r" + square + " UnPacked " +
                          right30(path) + "    (3 bytes)   \r\x1b" "D");
    EXPECT_EQ(read_file(log), question(path) + head(f) + "\xFE Tolvex: 1 file(s) processed.\r\n");
    EXPECT_EQ(read_file(path), "new");

    // `2> err.log`: standard output stays on the screen, the question joins it.
    Fixture g = pack_of({{"A.TXT", "new"}, {"B.TXT", "new"}});
    write_file(g.dest + "/A.TXT", "old");
    write_file(g.dest + "/B.TXT", "old");
    std::string err = g.dir + "/err.log";
    PtyIo only_err;
    only_err.err = err;
    PtyRun e = pty_start({g.pack, g.dest}, "", only_err);
    ASSERT_TRUE(pty_wait_for(e, question_shown(g.dest + "/A.TXT"))) << e.seen;
    pty_type(e, "n");
    ASSERT_TRUE(pty_wait_for(e, question_shown(g.dest + "/B.TXT"))) << e.seen;
    pty_type(e, "N");
    EXPECT_EQ(pty_finish(e), 0);
    EXPECT_EQ(read_file(err), question(g.dest + "/A.TXT") + question(g.dest + "/B.TXT"));
    EXPECT_NE(e.seen.find(square + " Extracting to " + g.dest + "/\r\r\n\r\x1b" "D" +
                          question_shown(g.dest + "/A.TXT") + "\r\x1b" "D" + square +
                          " Skipped " + right30(g.dest + "/A.TXT") + "    (3 bytes)   \r\x1b" "D" +
                          "\r\x1b" "D" + question_shown(g.dest + "/B.TXT")),
              std::string::npos)
        << e.seen;
    EXPECT_EQ(read_file(g.dest + "/A.TXT"), "old");
}

TEST(Stopped, AtTheQuestionTheTerminalIsSaneWhileStoppedAndRawAgainAfter) {
    // SIGTSTP is caught and the mode put back before the stop; SIGSTOP
    // can't be, so the test sets the mode back as a shell would.
    for (int sig : {SIGTSTP, SIGSTOP}) {
        Fixture f = pack_of({{"A.TXT", "new"}});
        write_file(f.dest + "/A.TXT", "old");
        PtyIo io;
        io.job = true;
        PtyRun r = pty_start({f.pack, f.dest}, "", io);
        struct termios before = pty_modes(r);
        ASSERT_TRUE(pty_wait_for(r, question_shown(f.dest + "/A.TXT"))) << r.seen;
        ASSERT_TRUE(pty_raw(r, true)) << sig;

        kill(r.pid, sig);
        ASSERT_TRUE(pty_stopped(r, true)) << sig;
        if (sig == SIGSTOP)
            tcsetattr(r.slave, TCSANOW, &before);
        EXPECT_TRUE(same_modes(pty_modes(r), before)) << sig;

        kill(r.pid, SIGCONT);
        ASSERT_TRUE(pty_stopped(r, false)) << sig;
        EXPECT_TRUE(pty_raw(r, true)) << "no-echo one-key mode again after " << sig;
        size_t mark = r.seen.size();
        pty_type(r, "x");
        pty_wait_for(r, "nothing comes", 200);
        EXPECT_EQ(r.seen.substr(mark), "") << "a key echoed after " << sig;
        EXPECT_TRUE(still_running(r));
        pty_type(r, "s");  // no Enter
        EXPECT_EQ(pty_finish(r), 0) << sig;
        EXPECT_TRUE(same_modes(pty_modes(r), before)) << sig;
        EXPECT_EQ(read_file(f.dest + "/A.TXT"), "new") << sig;
    }
}

}  // namespace
