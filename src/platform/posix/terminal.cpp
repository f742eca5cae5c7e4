// Standard output and error, the controlling terminal as the direct
// console, and keys from standard input, on a POSIX system.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

static bool out_tty;
static bool err_tty;
static int con_fd = -1;

static int fd_of(PlatChannel c) {
    return c == plat_stdout ? 1 : c == plat_stderr ? 2 : con_fd;
}

static void write_all(int fd, const char* p, size_t n) {
    while (fd >= 0 && n > 0) {
        ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;  // nothing more can be shown there
        p += w;
        n -= static_cast<size_t>(w);
    }
}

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
    // result line ends with one.
    if (memchr(utf8, '\n', n) == nullptr) {
        write_all(fd, utf8, n);
        return;
    }
    std::string moved;
    moved.reserve(n + 8);
    for (size_t i = 0; i < n; i++) {
        if (utf8[i] == '\n')
            moved += "\x1b" "D";
        else
            moved += utf8[i];
    }
    write_all(fd, moved.data(), moved.size());
}

void plat_channels_close() {
    if (con_fd >= 0)
        (void)close(con_fd);
    con_fd = -1;
}

// ---- Keys

static struct termios saved_mode;
static volatile sig_atomic_t raw_mode_on;
static bool keys_tty;

void plat_terminal_restore() {
    if (raw_mode_on) {
        (void)tcsetattr(0, TCSANOW, &saved_mode);
        raw_mode_on = 0;
    }
}

// Raw mode only while a key is awaited: no echo, no line editing, and no
// signals from the keyboard, so Ctrl-C is just key 3.
void plat_keys_begin() {
    keys_tty = false;
    if (!isatty(0) || tcgetattr(0, &saved_mode) != 0)
        return;
    struct termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_mode_on = 1;
    if (tcsetattr(0, TCSANOW, &raw) != 0) {
        raw_mode_on = 0;
        return;
    }
    keys_tty = true;
}

void plat_keys_end() {
    plat_terminal_restore();
    keys_tty = false;
}

// One byte of input; -1 at its end or on an error.
static int read_byte() {
    for (;;) {
        unsigned char c;
        ssize_t n = read(0, &c, 1);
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
    struct pollfd p = {0, POLLIN, 0};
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
    int c = read_byte();
    if (c < 0)
        return plat_key_end;
    if (keys_tty && c == 0x1B) {
        drop_escape_sequence();
        return plat_key_ignored;
    }
    return c;
}

bool plat_question_hidden() { return false; }
