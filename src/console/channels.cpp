#include "console/channels.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/render.h"
#include "platform/platform.h"

static bool out_tty;
static bool err_tty;
static bool con_open;

// Redirected standard output, written when full and at program end.
static char out_buf[512];
static size_t out_fill;

// Progress lines waiting for the direct console, and the rendered text
// that comes before each line's count.
static char progress_buf[16384];
static size_t progress_fill;
static std::string progress_text;

// Whether the console's cursor is known to stand at the left edge: after a
// carriage return of ours, and after nothing since that may have moved it.
static bool con_at_left;

// A line drawn from the left edge, of characters alone and narrower than
// the console, stays on its row, and a later line that starts there and
// reaches as far leaves the screen as if it had been drawn. So a waiting
// progress line that the next one of the same head (a count as long or
// longer) or the next text would cover is not sent: progress_spare is where
// it starts in the buffer, or no_line.
constexpr size_t no_line = static_cast<size_t>(-1);
static size_t progress_spare = no_line;
static size_t progress_spare_columns;  // the most columns it may take
static size_t head_columns;            // the same for the head
static bool head_plain;                // no control byte in it
static size_t con_columns;  // the console's width, asked again with each write

void channels_open() {
    plat_channels_open();
    out_tty = plat_is_terminal(plat_stdout);
    err_tty = plat_is_terminal(plat_stderr);
    con_open = plat_is_terminal(plat_console);
}

void channels_flush() {
    if (out_fill > 0) {
        plat_write(plat_stdout, out_buf, out_fill);
        out_fill = 0;
    }
}

void channels_close() {
    con_progress_flush();
    channels_flush();
    plat_channels_close();
    con_open = false;
}

static void put_buffered(char c) {
    if (out_fill == sizeof out_buf)
        channels_flush();
    out_buf[out_fill++] = c;
}

// The line-feed rule of the text channels, then the terminal's rendering.
// What the console holds back goes out first: the channels share one screen.
static void put_text(PlatChannel ch, bool tty, const char* s, size_t n) {
    con_progress_flush();
    if (tty && (n == 0 || s[n - 1] != '\n'))
        con_at_left = false;  // the same terminal may leave its cursor anywhere
    char crlf[2 * 256];
    char shown[render_room(sizeof crlf)];
    while (n > 0) {
        size_t len = 0;
        size_t used = 0;
        while (used < n && len + 2 <= sizeof crlf) {
            char c = s[used++];
            if (c == '\n')
                crlf[len++] = '\r';
            crlf[len++] = c;
        }
        s += used;
        n -= used;
        if (tty) {
            size_t m = render_cp437(reinterpret_cast<const uint8_t*>(crlf), len,
                                    render_text, shown);
            plat_draw(ch, shown, m);
        } else if (ch == plat_stdout) {
            for (size_t i = 0; i < len; i++)
                put_buffered(crlf[i]);
        } else {
            plat_write(ch, crlf, len);
        }
    }
}

static std::string format(const char* fmt, va_list ap) {
    char small[512];
    va_list again;
    va_copy(again, ap);
    int n = vsnprintf(small, sizeof small, fmt, ap);
    if (n < 0) {
        va_end(again);
        return std::string();
    }
    if (static_cast<size_t>(n) < sizeof small) {
        va_end(again);
        return std::string(small, static_cast<size_t>(n));
    }
    std::string big(static_cast<size_t>(n) + 1, '\0');
    (void)vsnprintf(&big[0], big.size(), fmt, again);  // its length is known
    va_end(again);
    big.resize(static_cast<size_t>(n));
    return big;
}

void out_text(const char* s, size_t n) { put_text(plat_stdout, out_tty, s, n); }

void out_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string t = format(fmt, ap);
    va_end(ap);
    out_text(t.data(), t.size());
}

void out_line(const char* s) {
    std::string t(s);
    t += '\n';
    out_text(t.data(), t.size());
}

void err_text(const char* s, size_t n) { put_text(plat_stderr, err_tty, s, n); }

void err_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    std::string t = format(fmt, ap);
    va_end(ap);
    err_text(t.data(), t.size());
}

bool con_present() { return con_open; }

static std::string console_rendering(const char* s, size_t n) {
    std::string shown(render_room(n), '\0');
    shown.resize(render_cp437(reinterpret_cast<const uint8_t*>(s), n, render_console, &shown[0]));
    return shown;
}

static void console_draw(const char* p, size_t n) {
    if (n == 0)
        return;
    plat_draw(plat_console, p, n);
    con_at_left = p[n - 1] == '\r' || (n > 1 && p[n - 1] == '\n' && p[n - 2] == '\r');
    con_columns = plat_console_columns();
}

// How many characters rendered text draws before its first control byte:
// at least that many columns.
static size_t leading_characters(const std::string& shown) {
    size_t count = 0;
    for (unsigned char b : shown) {
        if (b < 0x20)
            break;
        if (b < 0x80 || b >= 0xC0)
            count++;
    }
    return count;
}

void con_text(const char* s, size_t n) {
    if (!con_open)
        return;
    std::string shown = console_rendering(s, n);
    if (progress_spare != no_line && leading_characters(shown) >= progress_spare_columns)
        progress_fill = progress_spare;  // drawn over by the text
    // With the lines still waiting, in one write.
    if (progress_fill + shown.size() <= sizeof progress_buf) {
        shown.copy(progress_buf + progress_fill, shown.size());
        progress_fill += shown.size();
        con_progress_flush();
        return;
    }
    con_progress_flush();
    console_draw(shown.data(), shown.size());
}

void con_printf(const char* fmt, ...) {
    if (!con_open)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string t = format(fmt, ap);
    va_end(ap);
    con_text(t.data(), t.size());
}

void con_progress_head(const char* fmt, ...) {
    if (!con_open)
        return;
    va_list ap;
    va_start(ap, fmt);
    std::string t = format(fmt, ap);
    va_end(ap);
    progress_text = console_rendering(t.data(), t.size());
    // A character other than ASCII may take two columns.
    head_columns = 0;
    head_plain = true;
    con_columns = plat_console_columns();
    for (unsigned char b : progress_text) {
        if (b < 0x20)
            head_plain = false;
        else if (b < 0x80)
            head_columns++;
        else if (b >= 0xC0)
            head_columns += 2;
    }
    progress_spare = no_line;
}

void con_progress_flush() {
    progress_spare = no_line;
    if (progress_fill > 0) {
        console_draw(progress_buf, progress_fill);
        progress_fill = 0;
    }
}

// Digits and the carriage return are drawn as themselves, so they need no
// rendering.
void con_progress(unsigned long count) {
    if (!con_open)
        return;
    char tail[24];
    size_t at = sizeof tail;
    tail[--at] = '\r';
    do {
        tail[--at] = static_cast<char>('0' + count % 10);
        count /= 10;
    } while (count > 0);
    size_t tail_len = sizeof tail - at;
    size_t line = progress_text.size() + tail_len;
    size_t columns = head_columns + tail_len - 1;
    if (progress_spare != no_line && columns >= progress_spare_columns)
        progress_fill = progress_spare;  // this line is drawn over it
    if (progress_fill + line > sizeof progress_buf)
        con_progress_flush();
    if (line > sizeof progress_buf) {
        // A head longer than the whole buffer goes out on its own.
        console_draw(progress_text.data(), progress_text.size());
        console_draw(tail + at, tail_len);
        return;
    }
    bool from_left = progress_fill > 0 || con_at_left;  // after a line's carriage return
    size_t start = progress_fill;
    progress_text.copy(progress_buf + progress_fill, progress_text.size());
    memcpy(progress_buf + progress_fill + progress_text.size(), tail + at, tail_len);
    progress_fill += line;
    if (from_left && head_plain && columns < con_columns) {
        progress_spare = start;
        progress_spare_columns = columns;
    }
}
