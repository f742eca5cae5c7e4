// Standard output and error through DOS's handles 1 and 2, the screen as
// the direct console, and keys from standard input or the keyboard, on DOS.
#include "platform/platform.h"
#include "platform/dos/dos.h"

static uint16_t out_info;
static uint16_t err_info;
static bool keys_from_console;

static bool on_screen(uint16_t info) {
    return (info & (dos_is_device | dos_console_out)) == (dos_is_device | dos_console_out);
}

void plat_channels_open() {
    out_info = dos_device_info(1);
    err_info = dos_device_info(2);
    screen_open();
}

// A channel on a device is written at once; one on the console is drawn on
// the screen like the direct console, so that the three share its cursor
// and a name's bytes are drawn as glyphs there too.
bool plat_is_terminal(PlatChannel c) {
    if (c == plat_console)
        return true;
    return ((c == plat_stdout ? out_info : err_info) & dos_is_device) != 0;
}

void plat_write(PlatChannel c, const char* p, size_t n) {
    if (c == plat_console)
        screen_draw(p, n, false);
    else
        dos_write_all(c == plat_stdout ? 1 : 2, p, n);
}

void plat_draw(PlatChannel c, const char* p, size_t n) {
    if (c == plat_console || on_screen(c == plat_stdout ? out_info : err_info)) {
        screen_draw(p, n, c != plat_console);
        return;
    }
    // Another device (a printer, a serial line): the bytes, a glyph's too.
    char plain[256];
    size_t len = 0;
    for (size_t i = 0; i < n; i++) {
        if (p[i] == plat_glyph_escape && i + 1 < n)
            i++;
        plain[len++] = p[i];
        if (len == sizeof plain || i + 1 == n) {
            dos_write_all(c == plat_stdout ? 1 : 2, plain, len);
            len = 0;
        }
    }
}

// Only the web edition keeps a log.
void plat_log_stdout(const char*, size_t) {}

void plat_channels_close() {}

// Keys from the keyboard, or from standard input where it is redirected to
// a file or another device. Keys typed before the question are dropped.
void plat_keys_begin() {
    uint16_t in = dos_device_info(0);
    keys_from_console = (in & (dos_is_device | dos_console_in)) == (dos_is_device | dos_console_in);
    if (keys_from_console) {
        DosRegs r = {};
        r.ax = dos_fn_flush_keys;
        dos_call(&r);
    }
}

void plat_keys_end() { dos_clear_break_flag(); }

void dos_clear_break_flag() { far_poke8(0x40, 0x71, 0); }

bool plat_question_hidden() { return keys_from_console && !on_screen(err_info); }

// One byte of standard input, or -1 at its end.
static int input_byte() {
    if (keys_from_console) {
        // Direct input without echo and without the break check: Ctrl-C is
        // the key 3, and so is Ctrl-Break.
        DosRegs r = {};
        r.ax = dos_fn_key_no_echo;
        dos_call(&r);
        return r.ax & 0xFF;
    }
    uint8_t b = 0;
    DosRegs r = {};
    r.ax = dos_fn_read;
    r.bx = 0;
    r.cx = 1;
    r.dx = near_address(&b);
    dos_call(&r);
    return r.carry || r.ax != 1 ? -1 : b;
}

// A function or cursor key comes as 0 and its code.
int plat_read_key() {
    int c = input_byte();
    if (c < 0)
        return plat_key_end;
    if (c == 0)
        return input_byte() < 0 ? plat_key_end : plat_key_ignored;
    return c;
}

// Nothing of the console's state is changed.
void plat_terminal_restore() {}

// Ctrl-Break sets the BIOS's flag (and may leave the word 0 in its
// keyboard buffer); Ctrl-C comes as the character 3 there. Only such a key
// is taken from the buffer; any other stays for the question, which drops
// keys typed ahead of it anyway.
void dos_check_break() {
    if ((far_peek8(0x40, 0x71) & 0x80) != 0) {
        dos_clear_break_flag();
        dos_end_by_break(3);
    }
    DosRegs r = {};
    r.ax = bios_fn_peek_key;
    bios_keyboard(&r);
    if (r.zero || (r.ax != 0 && (r.ax & 0xFF) != 3))
        return;
    r = {};
    r.ax = bios_fn_take_key;
    bios_keyboard(&r);
    dos_end_by_break(r.ax == 0 ? 3 : 2);
}

// On a device (the console, a printer, a serial line) standard output is
// cooked until told otherwise: DOS writes a character at a time, expanding
// tabs and looking at the keyboard for Ctrl-C, Ctrl-S and Ctrl-P between
// them. Raw (binary) mode passes the bytes as they are, in one go. The mode
// belongs to the device's entry in DOS's file table, which COMMAND.COM and
// the programs after this one share, so the end of the program puts it back.
// A file has no mode: its bytes always go as they are.
static uint16_t cooked_info;  // standard output's information before; 0: unchanged

void plat_stdout_binary() {
    uint16_t info = dos_device_info(1);
    if ((info & dos_is_device) == 0 || (info & dos_raw) != 0)
        return;
    if (dos_set_device_info(1, info | dos_raw))
        cooked_info = info;
}

void dos_stdout_restore() {
    if (cooked_info != 0)
        (void)dos_set_device_info(1, cooked_info);
    cooked_info = 0;
}
