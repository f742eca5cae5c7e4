// DOS's and the BIOS's services as the DOS platform calls them, and what its
// files share. The program is a .COM: CS, DS, ES and SS all hold its one
// segment, so a near pointer is a DOS address.
#pragma once

#include <cstddef>
#include <cstdint>

struct DosRegs {
    uint16_t ax, bx, cx, dx, si, di;
    bool carry;  // set by DOS on failure; ax then holds the error code
};

// One software interrupt with the registers in and out.
template <int N>
inline void dos_int(DosRegs* r) {
    uint8_t cf;
    __asm__ volatile("int %[n]\n\tsetc %[cf]"
                     : "+a"(r->ax), "+b"(r->bx), "+c"(r->cx), "+d"(r->dx), "+S"(r->si),
                       "+D"(r->di), [cf] "=qm"(cf)
                     : [n] "i"(N)
                     : "memory", "cc");
    r->carry = cf != 0;
}

inline void dos_call(DosRegs* r) { dos_int<0x21>(r); }
inline void bios_video(DosRegs* r) { dos_int<0x10>(r); }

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

// The device information of a handle (IOCTL 4400h), 0 for a file or a
// closed handle: bit 7 a device, bit 0 the console's input, bit 1 its output.
uint16_t dos_device_info(uint16_t handle);
constexpr uint16_t dos_is_device = 0x80;
constexpr uint16_t dos_console_in = 0x01;
constexpr uint16_t dos_console_out = 0x02;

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
