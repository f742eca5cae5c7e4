// DOS's and the BIOS's services as the DOS platform calls them, and what its
// files share. The program is a .COM: CS, DS, ES and SS all hold its one
// segment, so a near pointer is a DOS address.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct DosRegs {
    uint16_t ax, bx, cx, dx, si, di;
    bool carry;  // set by DOS on failure; ax then holds the error code
    bool zero;   // the BIOS's answer where a call gives one in the zero flag
};

// One software interrupt with the registers in and out.
template <int N>
inline void dos_int(DosRegs* r) {
    uint8_t cf, zf;
    __asm__ volatile("int %[n]\n\tsetc %[cf]\n\tsetz %[zf]"
                     : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si),
                       "+D"(r->di), [cf] "=qm"(cf), [zf] "=qm"(zf)
                     : [n] "i"(N)
                     : "memory", "cc");
    r->carry = cf != 0;
    r->zero = zf != 0;
}

inline void dos_call(DosRegs* r) { dos_int<0x21>(r); }
inline void bios_video(DosRegs* r) { dos_int<0x10>(r); }
inline void bios_keyboard(DosRegs* r) { dos_int<0x16>(r); }

// DOS's functions (INT 21h) as AX gives them: the function in AH, and in AL
// the subfunction, or a value that the caller ors in.
constexpr uint16_t dos_fn_key_no_echo = 0x0700;   // a key, no echo, no break check
constexpr uint16_t dos_fn_flush_keys = 0x0C00;    // the type-ahead dropped, nothing read
constexpr uint16_t dos_fn_set_dta = 0x1A00;        // the disk transfer area a search fills
constexpr uint16_t dos_fn_set_break_vector = 0x2523;  // INT 23h's handler
constexpr uint16_t dos_fn_make_dir = 0x3900;
constexpr uint16_t dos_fn_create = 0x3C00;        // a new file, or the one there emptied
constexpr uint16_t dos_fn_open_read = 0x3D00;
constexpr uint16_t dos_fn_close = 0x3E00;
constexpr uint16_t dos_fn_read = 0x3F00;
constexpr uint16_t dos_fn_write = 0x4000;
constexpr uint16_t dos_fn_seek = 0x4200;          // | 0 from the start, 1 from here, 2 from the end
constexpr uint16_t dos_fn_attributes = 0x4300;
constexpr uint16_t dos_fn_device_info = 0x4400;
constexpr uint16_t dos_fn_set_device_info = 0x4401;  // DX: its low byte, DH 0
constexpr uint16_t dos_fn_exit = 0x4C00;          // | the status
constexpr uint16_t dos_fn_find_first = 0x4E00;    // CX the attributes searched too
constexpr uint16_t dos_fn_find_next = 0x4F00;
constexpr uint16_t dos_fn_create_new = 0x5B00;    // only where nothing is (DOS 3.0)
constexpr uint16_t dos_fn_truename = 0x6000;
constexpr uint16_t dos_fn_delete = 0x4100;
constexpr uint16_t dos_fn_rename = 0x5600;        // DS:DX to ES:DI
constexpr uint16_t dos_fn_create_temp = 0x5A00;   // a new name in a folder (DOS 3.0)

// The BIOS's video functions (INT 10h), the same way.
constexpr uint16_t bios_fn_set_cursor = 0x0200;
constexpr uint16_t bios_fn_cursor = 0x0300;
constexpr uint16_t bios_fn_scroll_up_one = 0x0601;
constexpr uint16_t bios_fn_cell = 0x0800;         // the character and colours at the cursor
constexpr uint16_t bios_fn_write_cell = 0x0900;   // | the character
constexpr uint16_t bios_fn_teletype = 0x0E00;     // | the character
constexpr uint16_t bios_fn_video_mode = 0x0F00;   // the mode, the columns, the shown page

// And its keyboard's (INT 16h).
constexpr uint16_t bios_fn_take_key = 0x0000;
constexpr uint16_t bios_fn_peek_key = 0x0100;     // zero flag: no key waiting

inline uint16_t near_address(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}

// Memory outside the program's segment: the BIOS's data and the screen.
inline uint8_t far_peek8(uint16_t seg, uint16_t off) {
    uint8_t v;
    __asm__ volatile("push %%es\n\tmov %[s], %%es\n\tmovb %%es:(%[o]), %[v]\n\tpop %%es"
                     : [v] "=q"(v)
                     : [s] "r"(seg), [o] "r"(static_cast<uint32_t>(off))
                     : "memory");
    return v;
}

inline uint16_t far_peek16(uint16_t seg, uint16_t off) {
    uint16_t v;
    __asm__ volatile("push %%es\n\tmov %[s], %%es\n\tmovw %%es:(%[o]), %[v]\n\tpop %%es"
                     : [v] "=r"(v)
                     : [s] "r"(seg), [o] "r"(static_cast<uint32_t>(off))
                     : "memory");
    return v;
}

inline void far_poke8(uint16_t seg, uint16_t off, uint8_t v) {
    __asm__ volatile("push %%es\n\tmov %[s], %%es\n\tmovb %[v], %%es:(%[o])\n\tpop %%es"
                     :
                     : [s] "r"(seg), [o] "r"(static_cast<uint32_t>(off)), [v] "q"(v)
                     : "memory");
}

inline void far_poke16(uint16_t seg, uint16_t off, uint16_t v) {
    __asm__ volatile("push %%es\n\tmov %[s], %%es\n\tmovw %[v], %%es:(%[o])\n\tpop %%es"
                     :
                     : [s] "r"(seg), [o] "r"(static_cast<uint32_t>(off)), [v] "r"(v)
                     : "memory");
}

// Writes through a DOS handle until all is out or the handle takes no more.
void dos_write_all(uint16_t handle, const char* p, size_t n);

// One read of up to n bytes (at most 0xFFF0), after a look for Ctrl-Break:
// the count, 0 at the end, -1 on failure (files.cpp).
long dos_read(uint16_t handle, uint8_t* to, size_t n);
// The same, saying how much went out.
size_t dos_write(uint16_t handle, const char* p, size_t n);

bool dos_close(uint16_t handle);

// Moves a file's position (how: 0 from the start, 1 from here, 2 from the
// end); the new one from the start, or -1.
long long dos_seek(uint16_t handle, uint8_t how, uint32_t offset);

// The full name DOS resolves a path to (TRUENAME, 128 bytes at out); false,
// out empty, where it can't.
bool dos_truename(const std::string& path, char* out);

// The device information of a handle (IOCTL 4400h), 0 for a file or a
// closed handle: bit 7 a device, bit 0 the console's input, bit 1 its output,
// bit 5 raw mode, in which DOS passes the bytes as they are. Set (4401h)
// only for a device; false where DOS refuses it.
uint16_t dos_device_info(uint16_t handle);
bool dos_set_device_info(uint16_t handle, uint16_t info);
constexpr uint16_t dos_is_device = 0x80;
constexpr uint16_t dos_console_in = 0x01;
constexpr uint16_t dos_console_out = 0x02;
constexpr uint16_t dos_raw = 0x20;

// The most that one request could take from the heap now (heap.cpp).
size_t dos_heap_room();

// Puts standard output back in the mode plat_stdout_binary found it in: the
// end of the program (plat_exit).
void dos_stdout_restore();

// Ctrl-C waiting at the keyboard, or Ctrl-Break pressed, outside a
// question, ends the run as they do elsewhere: DOS itself looks only in its
// keyboard and screen calls, which the screen's output does not go through.
void dos_check_break();

// Ends the run as Ctrl-C (SIGINT's number elsewhere, 2) or Ctrl-Break
// (SIGQUIT's, 3, as on Windows) does: through the handler given to
// plat_catch_ending_signals.
[[noreturn]] void dos_end_by_break(int sig);

// The BIOS's Ctrl-Break flag, which it sets and never clears: cleared at
// the start and after a question, where Ctrl-Break is a key like any other.
void dos_clear_break_flag();

// The screen (screen.cpp): its mode, size and the colours under the cursor
// at start; text drawn at the cursor, 7, 8, 10 and 13 acting, and 9 too
// where tabs is set; every other byte drawn as its glyph, those after
// plat_glyph_escape included.
void screen_open();
void screen_draw(const char* p, size_t n, bool tabs);
