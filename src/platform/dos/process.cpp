// Arguments, Ctrl-C and Ctrl-Break, and the end of the process on DOS.
#include <utility>

#include "platform/platform.h"
#include "platform/dos/dos.h"

// The command tail in the program segment prefix: its length at 0x80, its
// text from 0x81, without the program's name and with COMMAND.COM's
// redirections already taken out. Blanks and tabs separate the arguments;
// a double-quoted stretch is one, its quotes dropped.
std::vector<std::string> plat_start(int, char**) {
    const auto* tail = reinterpret_cast<const volatile uint8_t*>(uintptr_t{0x80});
    size_t len = tail[0];
    if (len > 127)
        len = 127;
    std::vector<std::string> args;
    // Both pushes move a string in: one growth routine serves them.
    args.push_back(std::string("TOLVEX"));
    size_t i = 0;
    for (;;) {
        while (i < len && (tail[1 + i] == ' ' || tail[1 + i] == '\t'))
            i++;
        if (i >= len || tail[1 + i] == '\r')
            break;
        std::string arg;
        bool quoted = false;
        while (i < len) {
            char c = static_cast<char>(tail[1 + i]);
            if (c == '\r' || (!quoted && (c == ' ' || c == '\t')))
                break;
            if (c == '"')
                quoted = !quoted;
            else
                arg += c;
            i++;
        }
        args.push_back(std::move(arg));
    }
    return args;
}

// How DOS's own commands are asked for help.
bool plat_is_help_switch(const std::string& arg) { return arg == "/?"; }

static void (*ending_handler)(int);

void dos_end_by_break(int sig) {
    if (ending_handler != nullptr)
        ending_handler(sig);
    plat_die_of_signal(sig);
}

// Called from DOS's Ctrl-C handler, INT 23h, with the registers of the DOS
// call that found the key: the program's own segment and stack. DOS does
// not say which of the two keys it was.
extern "C" void dos_on_break() { dos_end_by_break(2); }

extern "C" void dos_int23();
__asm__(".section .text.dos_int23,\"ax\",@progbits\n"
        "dos_int23:\n"
        "  pushw %cs\n"
        "  popw %ds\n"
        "  pushw %cs\n"
        "  popw %es\n"
        "  cld\n"
        "  movzwl %sp, %esp\n"
        "  calll dos_on_break\n"
        "  iret\n"
        ".text\n");

// DOS puts its own handler back when the program ends.
void plat_catch_ending_signals(void (*handler)(int)) {
    ending_handler = handler;
    dos_clear_break_flag();
    DosRegs r = {};
    r.ax = dos_fn_set_break_vector;
    r.dx = near_address(reinterpret_cast<const void*>(&dos_int23));
    dos_call(&r);
}

// DOS keeps the low 8 bits: ERRORLEVEL.
void plat_exit(int status) {
    dos_stdout_restore();
    DosRegs r = {};
    r.ax = static_cast<uint16_t>(dos_fn_exit | (status & 0xFF));
    dos_call(&r);
    __builtin_unreachable();
}

void plat_die_of_signal(int sig) { plat_exit(128 + sig); }

// A DOS program ends at the prompt it was started from, on the same screen:
// no window closes with it, so there is nothing to hold.
void plat_hold_at_exit() {}
void plat_hold_folder(const std::string&) {}
std::string plat_absolute_path(const std::string& dir) { return dir; }

void plat_large_pages(void*, size_t) {}
