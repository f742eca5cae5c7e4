// Standard output and error, the console itself (CONOUT$) as the direct
// console, and keys from the console input, on Windows. Text reaches a
// console as UTF-16 through the console API, so the glyphs come out
// whatever its code pages are, and those are left as they were.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static HANDLE out_handle = INVALID_HANDLE_VALUE;
static HANDLE err_handle = INVALID_HANDLE_VALUE;
static HANDLE con_handle = INVALID_HANDLE_VALUE;
static bool out_tty;
static bool err_tty;

static bool is_console(HANDLE h) {
    DWORD mode;
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

static HANDLE handle_of(PlatChannel c) {
    return c == plat_stdout ? out_handle : c == plat_stderr ? err_handle : con_handle;
}

void plat_channels_open() {
    out_handle = GetStdHandle(STD_OUTPUT_HANDLE);
    err_handle = GetStdHandle(STD_ERROR_HANDLE);
    out_tty = is_console(out_handle);
    err_tty = is_console(err_handle);
    con_handle = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                             nullptr);
    if (con_handle != INVALID_HANDLE_VALUE && !is_console(con_handle)) {
        (void)CloseHandle(con_handle);
        con_handle = INVALID_HANDLE_VALUE;
    }
}

bool plat_is_terminal(PlatChannel c) {
    return c == plat_stdout ? out_tty : c == plat_stderr ? err_tty
                                                        : con_handle != INVALID_HANDLE_VALUE;
}

void plat_write(PlatChannel c, const char* p, size_t n) {
    HANDLE h = handle_of(c);
    while (h != nullptr && h != INVALID_HANDLE_VALUE && n > 0) {
        DWORD want = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
        DWORD wrote = 0;
        if (!WriteFile(h, p, want, &wrote, nullptr) || wrote == 0)
            return;  // nothing more can be shown there
        p += wrote;
        n -= wrote;
    }
}

static void write_console(HANDLE h, const char* utf8, size_t n) {
    wchar_t wide[4096];
    while (n > 0) {
        size_t made;
        size_t used = win_wide_into(utf8, n, wide, sizeof wide / sizeof wide[0], &made);
        utf8 += used;
        n -= used;
        const wchar_t* p = wide;
        while (made > 0) {
            DWORD wrote = 0;
            if (!WriteConsoleW(h, p, static_cast<DWORD>(made), &wrote, nullptr) || wrote == 0)
                return;  // nothing more can be shown there
            p += wrote;
            made -= wrote;
        }
    }
}

static bool cursor_of(HANDLE h, COORD* at) {
    CONSOLE_SCREEN_BUFFER_INFO bi;
    if (!GetConsoleScreenBufferInfo(h, &bi))
        return false;
    *at = bi.dwCursorPosition;
    return true;
}

// The console acts on the bell, the tab and the carriage return itself.
// The backspace is done here, so that it stops at the left edge in every
// console; so is the direct console's line feed, which a console makes a
// new line at the left edge: a new line, scrolling at the bottom, then
// back to the column. Nothing written here is an escape sequence, so a
// console with virtual-terminal processing on shows the same. A console
// shows only where a write left it, so each line of the direct console
// that a carriage return ends (a progress line) is a write of its own,
// shown before the next one is drawn over it. No memory is taken from the
// heap: a console event's handler draws too.
void plat_draw(PlatChannel c, const char* utf8, size_t n) {
    HANDLE h = handle_of(c);
    size_t start = 0;
    for (size_t i = 0; i <= n; i++) {
        if (i < n && utf8[i] == '\r' && c == plat_console) {
            write_console(h, utf8 + start, i + 1 - start);
            start = i + 1;
            continue;
        }
        bool moves = i < n && (utf8[i] == '\b' || (utf8[i] == '\n' && c == plat_console));
        if (i < n && !moves)
            continue;
        if (i > start)
            write_console(h, utf8 + start, i - start);
        start = i + 1;
        if (i == n)
            break;
        COORD at;
        if (!cursor_of(h, &at))
            continue;
        if (utf8[i] == '\b') {
            if (at.X > 0) {
                at.X--;
                (void)SetConsoleCursorPosition(h, at);
            }
        } else {
            write_console(h, "\n", 1);
            COORD below;
            if (cursor_of(h, &below)) {
                below.X = at.X;
                (void)SetConsoleCursorPosition(h, below);
            }
        }
    }
}

// No log is kept: redirected, standard output is the log.
void plat_log_stdout(const char*, size_t) {}

void plat_channels_close() {
    if (con_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(con_handle);
    con_handle = INVALID_HANDLE_VALUE;
}

// ---- Keys

volatile long win_keys_awaited;

static HANDLE keys_handle = INVALID_HANDLE_VALUE;
static HANDLE conin_handle = INVALID_HANDLE_VALUE;  // opened for one wait
static DWORD saved_mode;
static volatile long mode_changed;
static bool keys_console;

void plat_terminal_restore() {
    if (InterlockedExchange(&mode_changed, 0) != 0)
        (void)SetConsoleMode(keys_handle, saved_mode);
}

// While a key is awaited: no line editing, no echo, and no processed
// input, so Ctrl-C is key 3; no virtual-terminal input either, so a
// cursor key comes as one key event without a character, not as text.
void plat_keys_begin() {
    keys_console = false;
    keys_handle = GetStdHandle(STD_INPUT_HANDLE);
    if (win_is_the_pack(keys_handle)) {
        // Never the pack's own bytes as answers: the console's keys, or
        // none, which answers "n".
        conin_handle = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                   0, nullptr);
        keys_handle = conin_handle;
    }
    if (keys_handle == nullptr || keys_handle == INVALID_HANDLE_VALUE ||
        !GetConsoleMode(keys_handle, &saved_mode))
        return;
    keys_console = true;
    DWORD raw = saved_mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                 ENABLE_ECHO_INPUT |
                                                 ENABLE_VIRTUAL_TERMINAL_INPUT);
    win_keys_awaited = 1;
    mode_changed = 1;
    if (!SetConsoleMode(keys_handle, raw))
        mode_changed = 0;
    (void)FlushConsoleInputBuffer(keys_handle);
}

void plat_keys_end() {
    plat_terminal_restore();
    win_keys_awaited = 0;
    keys_console = false;
    if (conin_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(conin_handle);
    conin_handle = INVALID_HANDLE_VALUE;
}

bool plat_question_hidden() { return keys_console && !err_tty; }

// Alt with a letter is no character on DOS (it comes as an extended key),
// and is none here; AltGr, the right Alt with Ctrl, types characters on
// many layouts and stays a key like any other.
bool win_alt_held(unsigned long state) {
    const unsigned long ctrl = LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED;
    if ((state & RIGHT_ALT_PRESSED) && (state & ctrl))
        return false;
    return (state & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
}

int plat_read_key() {
    if (!keys_console) {
        unsigned char b;
        DWORD got = 0;
        if (keys_handle == nullptr || keys_handle == INVALID_HANDLE_VALUE ||
            !ReadFile(keys_handle, &b, 1, &got, nullptr) || got != 1)
            return plat_key_end;
        return b;
    }
    for (;;) {
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(keys_handle, &r, 1, &got))
            return plat_key_end;
        if (got != 1 || r.EventType != KEY_EVENT || !r.Event.KeyEvent.bKeyDown)
            continue;  // releases, the mouse, focus and size changes
        wchar_t ch = r.Event.KeyEvent.uChar.UnicodeChar;
        if (ch == 0 || win_alt_held(r.Event.KeyEvent.dwControlKeyState))
            return plat_key_ignored;  // function, cursor, shift and Alt keys
        return static_cast<uint16_t>(ch);
    }
}

// Standard output is written with WriteFile alone, no C runtime and so no
// text mode in between: a file or a pipe gets the bytes as they are. So
// does a console, which shows them as its output code page draws them;
// data is not text, and is not made UTF-16 for it as the messages are.
void plat_stdout_binary() {}

// 64 KiB at a time: the most that a console took in one write before
// Windows 8. A closed pipe fails the write (ERROR_NO_DATA): false.
bool plat_stdout_data(const uint8_t* p, size_t n) {
    while (n > 0) {
        DWORD want = n > 0x10000 ? 0x10000 : static_cast<DWORD>(n);
        DWORD wrote = 0;
        if (!WriteFile(out_handle, p, want, &wrote, nullptr) || wrote == 0)
            return false;
        p += wrote;
        n -= wrote;
    }
    return true;
}
