// The PC's text screen as the direct console: characters written into the
// screen's memory at the BIOS's cursor, in the colours that were under the
// cursor when the program started, without blinking. The BIOS scrolls,
// moves the cursor and sounds the bell. In a graphics mode, which has no
// character cells, the BIOS draws each character itself.
#include "platform/platform.h"
#include "platform/dos/dos.h"

static bool text_mode;
static uint16_t memory;     // the screen's segment
static uint16_t page_start; // the shown page's offset in it
static uint8_t page;
static uint8_t columns;
static uint8_t rows;
static uint8_t colours;

void screen_open() {
    DosRegs r = {};
    r.ax = bios_fn_video_mode;
    bios_video(&r);
    uint8_t mode = static_cast<uint8_t>(r.ax & 0x7F);
    columns = static_cast<uint8_t>(r.ax >> 8);
    page = static_cast<uint8_t>(r.bx >> 8);
    if (columns == 0)
        columns = 80;
    text_mode = mode <= 3 || mode == 7;
    memory = mode == 7 ? 0xB000 : 0xB800;
    page_start = far_peek16(0x40, 0x4E);
    // An EGA or VGA keeps the rows less one (25, 43 or 50); an older card
    // has no such byte and 25 rows.
    uint8_t last_row = far_peek8(0x40, 0x84);
    rows = last_row >= 24 && last_row < 60 ? static_cast<uint8_t>(last_row + 1) : 25;
    r = {};
    r.ax = bios_fn_cell;
    r.bx = static_cast<uint16_t>(page << 8);
    bios_video(&r);
    colours = static_cast<uint8_t>((r.ax >> 8) & 0x7F);
    if (!text_mode || colours == 0)
        colours = 0x07;
}

static void scroll_up() {
    DosRegs r = {};
    r.ax = bios_fn_scroll_up_one;
    r.bx = static_cast<uint16_t>(colours << 8);
    r.cx = 0;
    r.dx = static_cast<uint16_t>((rows - 1) << 8 | (columns - 1));
    bios_video(&r);
}

static void set_cursor(uint8_t row, uint8_t col) {
    DosRegs r = {};
    r.ax = bios_fn_set_cursor;
    r.bx = static_cast<uint16_t>(page << 8);
    r.dx = static_cast<uint16_t>(row << 8 | col);
    bios_video(&r);
}

void screen_draw(const char* p, size_t n, bool tabs) {
    DosRegs r = {};
    r.ax = bios_fn_cursor;
    r.bx = static_cast<uint16_t>(page << 8);
    bios_video(&r);
    uint8_t row = static_cast<uint8_t>(r.dx >> 8);
    uint8_t col = static_cast<uint8_t>(r.dx);
    if (row >= rows)
        row = static_cast<uint8_t>(rows - 1);
    if (col >= columns)
        col = static_cast<uint8_t>(columns - 1);
    auto down = [&]() {
        if (row + 1 < rows) {
            row++;
        } else {
            scroll_up();
        }
    };
    for (size_t i = 0; i < n; i++) {
        uint8_t b = static_cast<uint8_t>(p[i]);
        int blanks = 0;
        if (b == static_cast<uint8_t>(plat_glyph_escape) && i + 1 < n) {
            b = static_cast<uint8_t>(p[++i]);
        } else if (b == 7) {
            DosRegs bell = {};
            bell.ax = bios_fn_teletype | 7;
            bell.bx = static_cast<uint16_t>(page << 8);
            bios_video(&bell);
            continue;
        } else if (b == 8) {
            if (col > 0)
                col--;
            continue;
        } else if (b == 10) {
            down();
            continue;
        } else if (b == 13) {
            col = 0;
            continue;
        } else if (b == 9 && tabs) {
            blanks = 8 - col % 8;
            b = ' ';
        }
        do {
            if (text_mode) {
                far_poke16(memory, static_cast<uint16_t>(page_start + (row * columns + col) * 2),
                           static_cast<uint16_t>(colours << 8 | b));
            } else {
                set_cursor(row, col);
                DosRegs c = {};
                c.ax = static_cast<uint16_t>(bios_fn_write_cell | b);
                c.bx = static_cast<uint16_t>(page << 8 | colours);
                c.cx = 1;
                bios_video(&c);
            }
            if (++col == columns) {
                col = 0;
                down();
            }
        } while (--blanks > 0);
    }
    set_cursor(row, col);
}
