// A terminal window opened for the program alone, by a desktop entry or a
// launcher, closes with it and takes every line of the run with it. Held,
// the end of the program shows one line, where the files went, on the
// controlling terminal and waits there for a key, read raw as the
// question's keys are.
#include "platform/platform.h"
#include "platform/posix/hold.h"
#include "platform/safe_text.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

static bool hold_wanted;
static std::string made_last;  // the path of the last output file made

static int hold_fd = -1;
static struct termios saved_mode;
static volatile sig_atomic_t held_status = -1;
static volatile sig_atomic_t raw_on;

void plat_hold_at_exit() { hold_wanted = true; }

void posix_output_made(const std::string& path) {
    if (hold_wanted)
        made_last = path;
}

void posix_end_held() {
    if (held_status < 0)
        return;
    if (raw_on)
        (void)tcsetattr(hold_fd, TCSANOW, &saved_mode);
    _exit(held_status);
}

// The directory of the last file made, absolute where the system can say.
static std::string where_files_went() {
    size_t cut = made_last.rfind('/');
    std::string dir = cut == std::string::npos ? "." : cut == 0 ? "/" : made_last.substr(0, cut);
    char* full = realpath(dir.c_str(), nullptr);
    if (full != nullptr) {
        dir = full;
        free(full);
    }
    return dir;
}

static void show(const std::string& s) {
    size_t done = 0;
    while (done < s.size()) {
        ssize_t w = write(hold_fd, s.data() + done, s.size() - done);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return;
        done += static_cast<size_t>(w);
    }
}

static int read_byte(int timeout_ms) {
    for (;;) {
        if (timeout_ms >= 0) {
            struct pollfd p = {hold_fd, POLLIN, 0};
            int r = poll(&p, 1, timeout_ms);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                return -1;
        }
        unsigned char c;
        ssize_t n = read(hold_fd, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

void posix_hold(int status) {
    if (!hold_wanted)
        return;
    hold_fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (hold_fd < 0 || tcgetattr(hold_fd, &saved_mode) != 0)
        return;
    held_status = status;
    struct termios raw = saved_mode;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    raw_on = 1;
    if (tcsetattr(hold_fd, TCSANOW, &raw) != 0)
        raw_on = 0;
    // Keys pressed before the line don't close the window.
    (void)tcflush(hold_fd, TCIFLUSH);

    if (made_last.empty())
        show("No file was extracted.");
    else
        show("Files extracted to " + safe_text(where_files_went()) + ".");
    show(" Press any key to close this window.");

    // A function or cursor key is one key: the rest of its sequence, sent
    // at once, is read and dropped with it, not left for the shell.
    if (read_byte(-1) == 0x1B)
        while (read_byte(50) >= 0) {
        }
    if (raw_on) {
        (void)tcsetattr(hold_fd, TCSANOW, &saved_mode);
        raw_on = 0;
    }
    show("\r\n");
    held_status = -1;
    (void)close(hold_fd);
    hold_fd = -1;
}
