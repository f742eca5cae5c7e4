// A console made for this program alone, as when tolvex.exe is
// double-clicked or a pack is dropped onto it, closes with the program and
// takes every line of the run with it. In such a console the end of the
// program shows one line, where the files went, and waits for a key; so
// does any console when the program is asked to hold (plat_hold_at_exit).
#include "platform/platform.h"
#include "platform/windows/internal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

volatile long win_held_status = -1;

static bool made_for_us;
static bool held_anyway;  // plat_hold_at_exit: in any console
static bool made_any;
static std::string folder_drawn;

static bool is_console(DWORD which) {
    DWORD mode;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

// Decided at the start, before anything else can have joined the console.
// A console shared with cmd, PowerShell or a script counts them too. A
// console without a window, one started hidden, and one whose output is
// collected elsewhere belong to a program that runs this one, not to a
// person who could press a key.
void win_note_console() {
    DWORD ids[2];
    if (GetConsoleProcessList(ids, 2) != 1 || GetConsoleWindow() == nullptr)
        return;
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    GetStartupInfoW(&si);
    if ((si.dwFlags & STARTF_USESHOWWINDOW) && si.wShowWindow == SW_HIDE)
        return;
    made_for_us = is_console(STD_OUTPUT_HANDLE) && is_console(STD_ERROR_HANDLE);
}

void plat_hold_at_exit() { held_anyway = true; }

void win_output_made() { made_any = true; }

void plat_hold_folder(const std::string& drawn) { folder_drawn = drawn; }

static void show(HANDLE out, const std::wstring& w) {
    DWORD wrote;
    (void)WriteConsoleW(out, w.data(), static_cast<DWORD>(w.size()), &wrote, nullptr);
}

// Shift, Ctrl, Alt, the lock keys and the Windows keys alone, pressed on
// the way to another window or key, don't close it.
static bool closes(const KEY_EVENT_RECORD& k) {
    if (!k.bKeyDown)
        return false;
    switch (k.wVirtualKeyCode) {
    case VK_SHIFT: case VK_CONTROL: case VK_MENU: case VK_CAPITAL: case VK_NUMLOCK:
    case VK_SCROLL: case VK_LWIN: case VK_RWIN:
        return false;
    default:
        return true;
    }
}

// The keys come from the console itself, never from standard input, which
// may be the pack or a file; keys pressed before the line are discarded.
// Closing the window, Ctrl-C or Ctrl-Break meanwhile end the program with
// its status all the same (process.cpp).
void win_hold_own_console(int status) {
    if (!made_for_us && !held_anyway)
        return;
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, share, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, share, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    DWORD mode;
    if (out == INVALID_HANDLE_VALUE || in == INVALID_HANDLE_VALUE || !GetConsoleMode(in, &mode))
        return;
    win_held_status = status;
    DWORD keys = mode & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                            ENABLE_ECHO_INPUT | ENABLE_VIRTUAL_TERMINAL_INPUT);
    (void)SetConsoleMode(in, keys);
    (void)FlushConsoleInputBuffer(in);

    CONSOLE_SCREEN_BUFFER_INFO bi;
    if (GetConsoleScreenBufferInfo(out, &bi) && bi.dwCursorPosition.X != 0)
        show(out, L"\r\n");
    if (!made_any)
        show(out, L"No file was extracted.");
    else
        show(out, L"Files extracted to " + win_wide(folder_drawn.data(), folder_drawn.size()) +
                      L".");
    show(out, L" Press any key to close this window.");

    for (;;) {
        INPUT_RECORD r;
        DWORD got = 0;
        if (!ReadConsoleInputW(in, &r, 1, &got))
            break;
        if (got == 1 && r.EventType == KEY_EVENT && closes(r.Event.KeyEvent))
            break;
    }
    // The line ended, for a console that outlives the program after all
    // (Wine's, on a Linux terminal).
    show(out, L"\r\n");
    (void)SetConsoleMode(in, mode);
}
