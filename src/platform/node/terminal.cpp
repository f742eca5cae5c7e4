// Standard output and error, the controlling terminal as the direct
// console, and keys from standard input or that terminal, under Node.js.
#include "platform/node/node.h"
#include "platform/platform.h"

#include <cstring>
#include <emscripten.h>

EM_JS(int, node_isatty, (int fd), { return nodeIsatty(fd); });
EM_JS(int, node_open_tty, (int rw), { return nodeOpenTty(rw); });
EM_JS(void, node_close_fd, (int fd), { nodeClose(fd); });
EM_JS(int, node_raw_begin, (int from_stdin), { return nodeRawBegin(from_stdin); });
EM_JS(void, node_raw_end, (), { nodeRawEnd(); });
EM_JS(int, node_byte, (int fd), { return nodeByte(fd); });
EM_JS(void, node_drop_typed, (), { nodeDropTyped(); });
EM_JS(void, node_catch, (int on), { nodeCatch(on); });
// The waits that let node's event loop turn, so that ending signals and
// stops are taken during a question (node.js, nodeKey, nodeCatchEnd).
EM_ASYNC_JS(int, node_key, (int ms), { return await nodeKey(ms); });
EM_ASYNC_JS(void, node_catch_end, (), { await nodeCatchEnd(); });
EM_JS(int, node_same_terminal, (int a, int b), { return nodeSameTerminal(a, b); });

static bool out_tty;
static bool err_tty;
static int con_fd = -1;

static int fd_of(PlatChannel c) {
    return c == plat_stdout ? 1 : c == plat_stderr ? 2 : con_fd;
}

static void write_all(int fd, const char* p, size_t n) {
    if (fd >= 0 && n > 0)
        (void)node_write(fd, reinterpret_cast<const uint8_t*>(p), n);
}

void plat_channels_open() {
    out_tty = node_isatty(1) != 0;
    err_tty = node_isatty(2) != 0;
    con_fd = node_open_tty(0);
}

bool plat_is_terminal(PlatChannel c) {
    return c == plat_stdout ? out_tty : c == plat_stderr ? err_tty : con_fd >= 0;
}

void plat_write(PlatChannel c, const char* p, size_t n) { write_all(fd_of(c), p, n); }

void plat_draw(PlatChannel c, const char* utf8, size_t n) {
    int fd = fd_of(c);
    if (c != plat_console || memchr(utf8, '\n', n) == nullptr) {
        write_all(fd, utf8, n);
        return;
    }
    // Down one row in the same column, scrolling at the bottom: a plain LF
    // would be turned into CR LF by the terminal.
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
        node_close_fd(con_fd);
    con_fd = -1;
}

// ---- Keys

// Where the keys of a wait come from: standard input, or the controlling
// terminal when standard input is the pack; -1 when there is neither.
static int key_fd = -1;
static int tty_fd = -1;  // the controlling terminal, opened for one wait
static bool keys_tty;
static bool question_hidden;

void plat_terminal_restore() { node_raw_end(); }

// Raw mode only while a key is awaited: no echo, no line editing, and no
// signals from the keyboard, so Ctrl-C is just key 3. Keys typed before the
// question (the next command, typed ahead) are read and thrown away; input
// that is no terminal is read as it comes.
void plat_keys_begin() {
    keys_tty = false;
    question_hidden = false;
    key_fd = 0;
    if (node_is_the_pack(0)) {
        // Never the pack's own bytes as answers: the terminal's keys, or
        // none, which answers "n".
        tty_fd = node_open_tty(1);
        key_fd = tty_fd;
    }
    if (key_fd < 0 || node_isatty(key_fd) == 0 || node_raw_begin(key_fd == 0) == 0)
        return;
    node_catch(1);
    node_drop_typed();
    keys_tty = true;
    question_hidden = node_same_terminal(2, key_fd) == 0;
}

void plat_keys_end() {
    plat_terminal_restore();
    node_catch_end();
    if (tty_fd >= 0)
        node_close_fd(tty_fd);
    tty_fd = -1;
    key_fd = -1;
    keys_tty = false;
    question_hidden = false;
}

bool plat_question_hidden() { return question_hidden; }

// Reads the rest of an escape sequence and drops it: a lone Escape key
// sends nothing after it, a function or cursor key sends the rest at once.
static void drop_escape_sequence() {
    int c = node_key(50);
    if (c == '[') {
        // CSI: parameters and intermediates up to a final byte 0x40-0x7E
        do
            c = node_key(50);
        while (c >= 0x20 && c < 0x40);
    } else if (c == 'O') {
        (void)node_key(50);  // SS3: one final byte (F1-F4, keypad)
    }
}

int plat_read_key() {
    if (key_fd < 0)
        return plat_key_end;
    int c = keys_tty ? node_key(-1) : node_byte(key_fd);
    if (c < 0)
        return plat_key_end;
    if (keys_tty && c == 0x1B) {
        drop_escape_sequence();
        return plat_key_ignored;
    }
    return c;
}

void plat_stdout_binary() {}

bool plat_stdout_data(const uint8_t* p, size_t n) { return n == 0 || node_write(1, p, n) == n; }
