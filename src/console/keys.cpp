#include "console/keys.h"

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "finish.h"

static struct termios saved_mode;
static volatile sig_atomic_t raw_mode_on;

static const int ending_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
static struct sigaction saved_actions[sizeof ending_signals / sizeof ending_signals[0]];

void terminal_restore() {
    if (raw_mode_on) {
        tcsetattr(0, TCSANOW, &saved_mode);
        raw_mode_on = 0;
    }
}

static void on_ending_signal(int sig) { finish_on_signal(sig); }

// Raw mode only while a key is awaited: no echo, no line editing, and no
// signals from the keyboard, so Ctrl-C is just key 3. A signal from outside
// still ends the program, with the terminal put back first.
static bool enter_raw_mode() {
    if (tcgetattr(0, &saved_mode) != 0)
        return false;
    struct termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;

    struct sigaction sa = {};
    sa.sa_handler = on_ending_signal;
    sigemptyset(&sa.sa_mask);
    for (size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; i++)
        sigaction(ending_signals[i], &sa, &saved_actions[i]);

    raw_mode_on = 1;
    if (tcsetattr(0, TCSANOW, &raw) != 0) {
        raw_mode_on = 0;
        return false;
    }
    return true;
}

static void leave_raw_mode() {
    terminal_restore();
    for (size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; i++)
        sigaction(ending_signals[i], &saved_actions[i], nullptr);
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
        read_byte_soon();  // SS3: one final byte (F1-F4, keypad)
    }
}

char read_answer() {
    bool tty = isatty(0) && enter_raw_mode();
    char answer = 'n';
    for (;;) {
        int c = read_byte();
        if (c < 0)
            break;
        if (tty && c == 0x1B) {
            drop_escape_sequence();
            continue;
        }
        if (c == 'S' || c == 's') {
            answer = 's';
            break;
        }
        if (c == 'N' || c == 'n')
            break;
    }
    if (tty)
        leave_raw_mode();
    return answer;
}
