#include "console/channels.h"

#include <algorithm>
#include <atomic>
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
static bool draw_always;
static bool messages_aside;  // standard output's text goes to standard error

// Redirected standard output, written when full and at program end.
static char out_buf[512];
static size_t out_fill;

// Progress lines waiting for the direct console, and the rendered text
// that comes before each line's count. A signal's handler writes out what
// the buffer holds, so progress_fill counts only bytes already in place.
static char progress_buf[plat_console_buffer];
static size_t progress_fill;
static std::string progress_text;

void channels_open() {
    draw_always = false;
    messages_aside = false;
    plat_channels_open();
    out_tty = plat_is_terminal(plat_stdout);
    err_tty = plat_is_terminal(plat_stderr);
    con_open = plat_is_terminal(plat_console);
}

void channels_draw_always() { draw_always = true; }

void channels_messages_to_stderr() { messages_aside = true; }

// Where standard output's text goes: there, or aside to standard error.
static PlatChannel out_channel() { return messages_aside ? plat_stderr : plat_stdout; }
static bool out_channel_tty() { return messages_aside ? err_tty : out_tty; }

static void out_flush() {
    if (out_fill > 0) {
        plat_write(plat_stdout, out_buf, out_fill);
        out_fill = 0;
    }
}

// Standard output holds text only when it is redirected, off the screen,
// so the two go out in either order.
void channels_flush() {
    con_progress_flush();
    out_flush();
}

void channels_close() {
    channels_flush();
    plat_channels_close();
    con_open = false;
}

static void put_buffered(char c) {
    if (out_fill == sizeof out_buf)
        out_flush();
    out_buf[out_fill++] = c;
}

// The line-feed rule of the text channels, then the terminal's rendering.
// in_name, when given, marks the bytes of s that belong to a name: a
// terminal draws each of them, a line feed among them as its glyph and no
// line end. Elsewhere every byte goes out by the channel's rule, a name's
// line feed as CR LF like any other. What the console holds back goes out
// first: the channels share one screen.
static void put_text(PlatChannel ch, bool tty, const char* s, size_t n,
                     const char* in_name = nullptr) {
    con_progress_flush();
    char crlf[2 * 256];
    char named[sizeof crlf];  // 1: a name's byte, 2: the CR before a name's LF
    char shown[render_room(sizeof crlf)];
    size_t at = 0;
    while (at < n) {
        size_t len = 0;
        while (at < n && len + 2 <= sizeof crlf) {
            char name = in_name != nullptr && in_name[at] != 0 ? 1 : 0;
            char c = s[at++];
            if (c == '\n') {
                named[len] = name ? 2 : 0;
                crlf[len++] = '\r';
            }
            named[len] = name;
            crlf[len++] = c;
        }
        const char* out = crlf;
        if (tty || draw_always) {
            if (tty && ch == plat_stdout)
                plat_log_stdout(crlf, len);
            size_t kept = 0;
            for (size_t i = 0; i < len; i++) {
                if (named[i] == 2)
                    continue;
                crlf[kept] = crlf[i];
                named[kept++] = named[i];
            }
            len = render_cp437(reinterpret_cast<const uint8_t*>(crlf), kept,
                               tty ? render_text : render_file, shown, named);
            out = shown;
        }
        if (tty)
            plat_draw(ch, out, len);
        else if (ch == plat_stdout)
            for (size_t i = 0; i < len; i++)
                put_buffered(out[i]);
        else
            plat_write(ch, out, len);
    }
}

// A message formatted: its text, and for each of its bytes whether it came
// from a name.
struct Message {
    std::string text;
    std::string in_name;
};

static void add(Message* m, const char* p, size_t n, bool name) {
    m->text.append(p, n);
    m->in_name.append(n, name ? 1 : 0);
}

static void add_blanks(Message* m, size_t n) {
    m->text.append(n, ' ');
    m->in_name.append(n, 0);
}

// The number of a width or precision: digits, or * for the next argument.
static int number_in(const char** f, va_list* ap) {
    if (**f == '*') {
        (*f)++;
        return va_arg(*ap, int);
    }
    int v = 0;
    while (**f >= '0' && **f <= '9')
        v = v * 10 + (*(*f)++ - '0');
    return v;
}

// Formats as printf does, for the conversions the messages use: %s with
// its width (right-aligned, or left with -) and precision, %d, %u and %x,
// with l for long, and %%. Every %s is a name or a path, marked so that a
// terminal shows its bytes as they are: drawn, none acting as a control.
static void format(Message* m, const char* fmt, va_list ap) {
    m->text.clear();
    m->in_name.clear();
    va_list args;
    va_copy(args, ap);
    const char* f = fmt;
    while (*f != '\0') {
        const char* lit = f;
        while (*f != '\0' && *f != '%')
            f++;
        add(m, lit, static_cast<size_t>(f - lit), false);
        if (*f == '\0')
            break;
        f++;
        bool left = *f == '-';
        if (left)
            f++;
        int width = number_in(&f, &args);
        int precision = -1;
        if (*f == '.') {
            f++;
            precision = number_in(&f, &args);
        }
        bool is_long = *f == 'l';
        if (is_long)
            f++;
        char conv = *f != '\0' ? *f++ : '%';
        if (conv == 's') {
            const char* t = va_arg(args, const char*);
            size_t len = precision >= 0 ? strnlen(t, static_cast<size_t>(precision)) : strlen(t);
            size_t pad = width > 0 && static_cast<size_t>(width) > len
                             ? static_cast<size_t>(width) - len
                             : 0;
            if (!left)
                add_blanks(m, pad);
            add(m, t, len, true);
            if (left)
                add_blanks(m, pad);
        } else if (conv == 'd' || conv == 'u' || conv == 'x') {
            // The number alone through the C library, its width as an
            // argument.
            char one[6];
            size_t k = 0;
            one[k++] = '%';
            if (left)
                one[k++] = '-';
            one[k++] = '*';
            if (is_long)
                one[k++] = 'l';
            one[k++] = conv;
            one[k] = '\0';
            char digits[48];
            int n;
            if (conv == 'd')
                n = is_long ? snprintf(digits, sizeof digits, one, width, va_arg(args, long))
                            : snprintf(digits, sizeof digits, one, width, va_arg(args, int));
            else
                n = is_long
                        ? snprintf(digits, sizeof digits, one, width, va_arg(args, unsigned long))
                        : snprintf(digits, sizeof digits, one, width, va_arg(args, unsigned));
            if (n > 0)
                add(m, digits, std::min(static_cast<size_t>(n), sizeof digits - 1), false);
        } else {
            add(m, &conv, 1, false);  // %%
        }
    }
    va_end(args);
}

void out_text(const char* s, size_t n) { put_text(out_channel(), out_channel_tty(), s, n); }

void out_vprintf(const char* fmt, va_list ap) {
    Message m;
    format(&m, fmt, ap);
    put_text(out_channel(), out_channel_tty(), m.text.data(), m.text.size(), m.in_name.data());
}

void out_printf(const char* fmt, ...) {
    va_list ap;
    va_start(ap, fmt);
    out_vprintf(fmt, ap);
    va_end(ap);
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
    Message m;
    format(&m, fmt, ap);
    va_end(ap);
    put_text(plat_stderr, err_tty, m.text.data(), m.text.size(), m.in_name.data());
}

bool con_present() { return con_open; }

static std::string console_rendering(const char* s, size_t n, const char* in_name = nullptr) {
    std::string shown(render_room(n), '\0');
    shown.resize(render_cp437(reinterpret_cast<const uint8_t*>(s), n, render_console, &shown[0],
                              in_name));
    return shown;
}

// Adds rendered text to the lines waiting for the console, whole before it
// counts.
static void progress_append(const char* p, size_t n) {
    memcpy(progress_buf + progress_fill, p, n);
    std::atomic_signal_fence(std::memory_order_release);
    progress_fill += n;
}

// Rendered text for the console, after the lines still waiting, in one
// write when it fits.
static void con_shown(const std::string& shown) {
    if (progress_fill + shown.size() <= sizeof progress_buf) {
        progress_append(shown.data(), shown.size());
        con_progress_flush();
        return;
    }
    con_progress_flush();
    plat_draw(plat_console, shown.data(), shown.size());
}

void con_text(const char* s, size_t n) {
    if (!con_open)
        return;
    con_shown(console_rendering(s, n));
}

void con_printf(const char* fmt, ...) {
    if (!con_open)
        return;
    va_list ap;
    va_start(ap, fmt);
    Message m;
    format(&m, fmt, ap);
    va_end(ap);
    con_shown(console_rendering(m.text.data(), m.text.size(), m.in_name.data()));
}

void con_progress_head(const char* fmt, ...) {
    if (!con_open)
        return;
    va_list ap;
    va_start(ap, fmt);
    Message m;
    format(&m, fmt, ap);
    va_end(ap);
    progress_text = console_rendering(m.text.data(), m.text.size(), m.in_name.data());
}

void con_progress_flush() {
    if (progress_fill > 0) {
        plat_draw(plat_console, progress_buf, progress_fill);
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
    if (progress_fill + line > sizeof progress_buf)
        con_progress_flush();
    if (line > sizeof progress_buf) {
        // A head longer than the whole buffer goes out on its own.
        plat_draw(plat_console, progress_text.data(), progress_text.size());
        plat_draw(plat_console, tail + at, tail_len);
        return;
    }
    char* to = progress_buf + progress_fill;
    progress_text.copy(to, progress_text.size());
    memcpy(to + progress_text.size(), tail + at, tail_len);
    std::atomic_signal_fence(std::memory_order_release);  // whole before it counts
    progress_fill += line;
}
