// Standard output and error, the controlling terminal as the direct
// console, and keys from standard input or that terminal, on a POSIX system.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include "platform/posix/pack_identity.h"

static bool out_tty;
static bool err_tty;
static int con_fd = -1;

static int fd_of(PlatChannel c) {
    return c == plat_stdout ? 1 : c == plat_stderr ? 2 : con_fd;
}

// Whatever the channel does not take is not shown there: nothing to retry.
static void write_all(int fd, const char* p, size_t n) { (void)posix_write_all(fd, p, n); }

void plat_channels_open() {
    out_tty = isatty(1);
    err_tty = isatty(2);
    con_fd = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
}

bool plat_is_terminal(PlatChannel c) {
    return c == plat_stdout ? out_tty : c == plat_stderr ? err_tty : con_fd >= 0;
}

void plat_write(PlatChannel c, const char* p, size_t n) { write_all(fd_of(c), p, n); }

void plat_draw(PlatChannel c, const char* utf8, size_t n) {
    int fd = fd_of(c);
    if (c != plat_console) {
        write_all(fd, utf8, n);
        return;
    }
    // Down one row in the same column, scrolling at the bottom: a plain LF
    // would be turned into CR LF by the terminal. One write still, as every
    // result line ends with one (a text of up to 16 KiB).
    if (memchr(utf8, '\n', n) == nullptr) {
        write_all(fd, utf8, n);
        return;
    }
    static char moved[2 * 16384];
    while (n > 0) {
        size_t len = 0;
        size_t used = 0;
        for (; used < n && len + 2 <= sizeof moved; used++) {
            if (utf8[used] == '\n') {
                moved[len++] = '\x1b';
                moved[len++] = 'D';
            } else {
                moved[len++] = utf8[used];
            }
        }
        write_all(fd, moved, len);
        utf8 += used;
        n -= used;
    }
}

// No log is kept: redirected, standard output is the log.
void plat_log_stdout(const char*, size_t) {}

void plat_channels_close() {
    if (con_fd >= 0)
        (void)close(con_fd);
    con_fd = -1;
}

// ---- Keys

// Where the keys of a wait come from: standard input, or the controlling
// terminal when standard input is the pack; -1 when there is neither.
static int key_fd = -1;
static int tty_fd = -1;  // the controlling terminal, opened for one wait
static bool keys_tty;
static bool question_hidden;

static struct termios saved_mode;
static struct termios raw_mode;
static volatile sig_atomic_t raw_mode_on;
static volatile sig_atomic_t raw_fd = -1;

static struct sigaction old_stop;
static struct sigaction old_cont;
static bool stop_caught;

void plat_terminal_restore() {
    if (raw_mode_on) {
        (void)tcsetattr(raw_fd, TCSANOW, &saved_mode);
        raw_mode_on = 0;
    }
}

// Continued after a stop, the terminal may have been set back by the shell
// (or by on_stop): the wait goes on in raw mode.
static void on_continue(int) {
    int e = errno;
    if (raw_mode_on)
        (void)tcsetattr(raw_fd, TCSANOW, &raw_mode);
    errno = e;
}

// Stopped from outside (Ctrl-Z is only a key here), the shell gets the
// terminal as it was; the stop itself is the signal's own.
static void on_stop(int sig) {
    int e = errno;
    if (raw_mode_on)
        (void)tcsetattr(raw_fd, TCSANOW, &saved_mode);
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    struct sigaction mine;
    (void)sigaction(sig, &dfl, &mine);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    (void)sigprocmask(SIG_UNBLOCK, &set, nullptr);
    (void)raise(sig);  // returns once continued, or at once if no stop is allowed
    // cppcheck-suppress unreachableCode
    (void)sigprocmask(SIG_BLOCK, &set, nullptr);
    (void)sigaction(sig, &mine, nullptr);
    if (raw_mode_on)
        (void)tcsetattr(raw_fd, TCSANOW, &raw_mode);
    errno = e;
}

static void catch_stops() {
    struct sigaction sa = {};
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = on_continue;
    (void)sigaction(SIGCONT, &sa, &old_cont);
    // A stop signal ignored from the start stays ignored.
    (void)sigaction(SIGTSTP, nullptr, &old_stop);
    if (old_stop.sa_handler != SIG_IGN) {
        sa.sa_handler = on_stop;
        (void)sigaction(SIGTSTP, &sa, nullptr);
    }
    stop_caught = true;
}

static void release_stops() {
    if (!stop_caught)
        return;
    (void)sigaction(SIGTSTP, &old_stop, nullptr);
    (void)sigaction(SIGCONT, &old_cont, nullptr);
    stop_caught = false;
}

// The device of a terminal, whatever name it was opened by (/dev/tty
// included), or of any other file.
// Compared whole: a device number has 64 bits, an unsigned long may have 32.
static bool device_of(int fd, dev_t* dev, bool* tty) {
    struct stat st;
    if (fstat(fd, &st) != 0)
        return false;
    *tty = isatty(fd);
    *dev = st.st_rdev;
#ifdef TIOCGDEV
    unsigned int real;
    if (*tty && ioctl(fd, TIOCGDEV, &real) == 0)
        *dev = static_cast<dev_t>(real);
#endif
    return true;
}

static bool same_terminal(int a, int b) {
    dev_t da, db;
    bool ta, tb;
    return device_of(a, &da, &ta) && device_of(b, &db, &tb) && ta && tb && da == db;
}

// Raw mode only while a key is awaited: no echo, no line editing, and no
// signals from the keyboard, so Ctrl-C is just key 3. Keys typed before the
// question (the next command, typed ahead) are thrown away; input that is
// no terminal is read as it comes.
void plat_keys_begin() {
    keys_tty = false;
    question_hidden = false;
    key_fd = 0;
    if (posix_is_the_pack(0)) {
        // Never the pack's own bytes as answers: the terminal's keys, or
        // none, which answers "n".
        tty_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        key_fd = tty_fd;
    }
    if (key_fd < 0 || !isatty(key_fd) || tcgetattr(key_fd, &saved_mode) != 0)
        return;
    raw_mode = saved_mode;
    raw_mode.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw_mode.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw_mode.c_cc[VMIN] = 1;
    raw_mode.c_cc[VTIME] = 0;
    raw_fd = key_fd;
    raw_mode_on = 1;
    if (tcsetattr(key_fd, TCSANOW, &raw_mode) != 0) {
        raw_mode_on = 0;
        return;
    }
    catch_stops();
    (void)tcflush(key_fd, TCIFLUSH);
    keys_tty = true;
    question_hidden = !same_terminal(2, key_fd);
}

void plat_keys_end() {
    release_stops();
    plat_terminal_restore();
    if (tty_fd >= 0)
        (void)close(tty_fd);
    tty_fd = -1;
    key_fd = -1;
    keys_tty = false;
    question_hidden = false;
}

bool plat_question_hidden() { return question_hidden; }

// One byte of input; -1 at its end or on an error.
static int read_byte() {
    for (;;) {
        unsigned char c;
        ssize_t n = read(key_fd, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

// A byte that follows within a short while, or -1: a lone Escape key sends
// nothing after it, a function or cursor key sends the rest at once.
static int read_byte_soon() {
    struct pollfd p = {key_fd, POLLIN, 0};
    int r;
    do
        r = poll(&p, 1, 50);
    while (r < 0 && errno == EINTR);
    return r > 0 ? read_byte() : -1;
}

// Reads the rest of an escape sequence and drops it.
static void drop_escape_sequence() {
    int c = read_byte_soon();
    if (c == '[') {
        // CSI: parameters and intermediates up to a final byte 0x40-0x7E
        do
            c = read_byte_soon();
        while (c >= 0x20 && c < 0x40);
    } else if (c == 'O') {
        (void)read_byte_soon();  // SS3: one final byte (F1-F4, keypad)
    }
}

int plat_read_key() {
    if (key_fd < 0)
        return plat_key_end;
    int c = read_byte();
    if (c < 0)
        return plat_key_end;
    if (keys_tty && c == 0x1B) {
        drop_escape_sequence();
        return plat_key_ignored;
    }
    return c;
}


void plat_stdout_binary() {}

bool plat_stdout_data(const uint8_t* p, size_t n) { return posix_write_all(1, p, n) == n; }
