// The three output channels. Their text is code page 437.
//
// Standard output and standard error are text channels: each line feed goes
// out as CR LF. On a terminal the text is shown at once, drawn as UTF-8;
// elsewhere the bytes go out as they are, standard output collected in a
// 512-byte buffer. The direct console is the controlling terminal, so what
// it shows stays on the screen whatever the redirections; without one its
// text is dropped.
//
// In the printf forms every text argument (%s) is a name or a path: on a
// terminal each of its bytes is drawn as its glyph, a control byte too, so
// the screen shows the name that is on disk; only the message's own bytes
// act. Elsewhere its bytes go out as they are. The comment, written with
// out_text, is text meant to be shown, and its controls act.
#pragma once

#include <cstdarg>
#include <cstddef>

void channels_open();

// From here on, standard output and standard error are drawn as a terminal
// draws them, redirected or piped too: the listing's and the test's lines
// read the same on the screen, in a file and through a pager, in this
// system's text form, and no byte of a name acts anywhere.
void channels_draw_always();

// From here on, what the out_ calls write goes to standard error, so that
// standard output carries data alone (-p, the JSON listing).
void channels_messages_to_stderr();

void out_text(const char* s, size_t n);
void out_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void out_vprintf(const char* fmt, va_list ap) __attribute__((format(printf, 1, 0)));
// Writes the text and one line end more: a text ending in "\n" is followed
// by a blank line.
void out_line(const char* s);

void err_text(const char* s, size_t n);
void err_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

bool con_present();
void con_printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Shows code page 437 text on the direct console as it is, by the
// console's own rules (a line feed goes one row down in the same column).
void con_text(const char* s, size_t n);

// Progress lines, which differ only in a count: the text before the count
// is formatted and rendered once, then each line is that text, the count and
// a carriage return. The lines are collected and written out together by
// con_progress_flush, or with the next text of any channel, which goes out
// after them: every line reaches the console, in few writes. Without a
// direct console nothing is formatted.
void con_progress_head(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void con_progress(unsigned long count);
void con_progress_flush();

// Writes out what the direct console and standard output hold. Safe in a
// signal handler: their text is formatted already.
void channels_flush();
void channels_close();
