// A terminal window opened for the program alone, by a desktop entry or a
// launcher, closes with it and takes every line of the run with it. Held,
// the end of the program shows one line, where the files went, on the
// controlling terminal and waits there for a key, read raw as the
// question's keys are.
#include "platform/platform.h"
#include "platform/posix/internal.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

static bool hold_wanted;
static bool made_any;
static std::string folder_drawn;

static int hold_fd = -1;
static struct termios saved_mode;
static volatile sig_atomic_t held_status = -1;
static volatile sig_atomic_t raw_on;

void plat_hold_at_exit() { hold_wanted = true; }

void plat_hold_folder(const std::string& drawn) { folder_drawn = drawn; }

void posix_output_made() { made_any = true; }

void posix_end_held() {
    if (held_status < 0)
        return;
    if (raw_on)
        (void)tcsetattr(hold_fd, TCSANOW, &saved_mode);
    _exit(held_status);
}

// realpath stops at PATH_MAX; past it, the current directory, which glibc
// finds at any length, is put before a relative path.
std::string plat_absolute_path(const std::string& dir) {
    char* full = realpath(dir.c_str(), nullptr);
    if (full != nullptr) {
        std::string found = full;
        free(full);
        return found;
    }
    if (!dir.empty() && dir[0] == '/')
        return dir;
    char* cwd = getcwd(nullptr, 0);
    if (cwd == nullptr)
        return dir;
    std::string found = cwd;
    free(cwd);
    std::string rest = dir;
    while (rest.compare(0, 2, "./") == 0)
        rest.erase(0, 2);
    while (rest.size() > 1 && rest.back() == '/')
        rest.pop_back();
    if (rest.empty() || rest == ".")
        return found;
    return found == "/" ? "/" + rest : found + "/" + rest;
}

static void show(const std::string& s) { (void)posix_write_all(hold_fd, s.data(), s.size()); }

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

    if (!made_any)
        show("No file was extracted.");
    else
        show("Files extracted to " + folder_drawn + ".");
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
