// Arguments, ending console events and the end of the process on Windows.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// The C runtime must not expand wildcards in arguments; the program takes
// its own from the command line anyway.
extern "C" {
int _dowildcard = 0;
}

std::vector<std::string> win_split_command_line(const wchar_t* p) {
    std::vector<std::string> args;
    std::wstring cur;
    // The program's name: quotes group, backslashes are plain.
    bool quoted = false;
    while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
        if (*p == L'"')
            quoted = !quoted;
        else
            cur += *p;
        p++;
    }
    args.push_back(win_utf8(cur.data(), cur.size()));
    for (;;) {
        while (*p == L' ' || *p == L'\t')
            p++;
        if (!*p)
            break;
        cur.clear();
        quoted = false;
        while (*p && (quoted || (*p != L' ' && *p != L'\t'))) {
            size_t slashes = 0;
            while (*p == L'\\') {
                slashes++;
                p++;
            }
            if (*p == L'"') {
                cur.append(slashes / 2, L'\\');
                if (slashes % 2 == 1) {
                    cur += L'"';
                    p++;
                } else if (quoted && p[1] == L'"') {
                    cur += L'"';  // "" inside quotes: one quote, still quoted
                    p += 2;
                } else {
                    quoted = !quoted;
                    p++;
                }
            } else {
                cur.append(slashes, L'\\');
                if (slashes == 0)
                    cur += *p++;
            }
        }
        args.push_back(win_utf8(cur.data(), cur.size()));
    }
    return args;
}

static HANDLE main_thread;

std::vector<std::string> plat_start(int, char**) {
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(),
                         &main_thread, THREAD_SUSPEND_RESUME, FALSE, 0))
        main_thread = nullptr;
    win_note_console();
    return win_split_command_line(GetCommandLineW());
}

// How the commands of cmd are asked for help.
bool plat_is_help_switch(const std::string& arg) { return arg == "/?"; }

// The console's events stand for the signals that end the program on
// Linux, with their numbers: Ctrl-C for SIGINT, Ctrl-Break for SIGQUIT
// (the other key that breaks in), a closed window or a logoff for SIGHUP,
// a shutdown for SIGTERM.
static void (*ending_handler)(int);

static BOOL WINAPI on_console_event(DWORD event) {
    // The run is over and its window waits for a key: any of these ends
    // it as the key would, with the run's status.
    long held = win_held_status;
    if (held >= 0)
        (void)TerminateProcess(GetCurrentProcess(), static_cast<UINT>(held));
    int sig;
    switch (event) {
    case CTRL_C_EVENT:
        // At the question Ctrl-C is a key like any other; a console that
        // sends it as an event all the same (Wine's does) gets it dropped.
        if (win_keys_awaited)
            return TRUE;
        sig = 2;
        break;
    case CTRL_BREAK_EVENT:
        sig = 3;
        break;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
        sig = 1;
        break;
    case CTRL_SHUTDOWN_EVENT:
        sig = 15;
        break;
    default:
        return FALSE;
    }
    // The event comes on a thread of its own: the program stops where it
    // is, as it would for a signal, while the handler ends it.
    if (main_thread != nullptr)
        (void)SuspendThread(main_thread);
    ending_handler(sig);
    return TRUE;
}

void plat_catch_ending_signals(void (*handler)(int)) {
    ending_handler = handler;
    (void)SetConsoleCtrlHandler(on_console_event, TRUE);
}

void plat_exit(int status) {
    win_hold_own_console(status);
    ExitProcess(static_cast<UINT>(status));
}

// At once, as _exit does: nothing of the runtime runs while the main
// thread stands still somewhere.
void plat_die_of_signal(int sig) {
    (void)TerminateProcess(GetCurrentProcess(), static_cast<UINT>(128 + sig));
    ExitProcess(static_cast<UINT>(128 + sig));
}

// Large pages on Windows need a privilege that a user's program does not
// have: the buffer keeps its ordinary pages.
void plat_large_pages(void*, size_t) {}
