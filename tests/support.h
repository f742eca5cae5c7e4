// Running the built program on packs the tests make.
#pragma once

#include <string>
#include <sys/types.h>
#include <termios.h>
#include <vector>

#include "packwriter.h"

// The program under test is this system's, the program for Node.js
// (TOLVEX_NODE: tolvex.js or an installed tolvex, started by its first
// line), or the Windows build run under Wine (TOLVEX_WINE, the launcher),
// whose messages close a destination with a backslash.
extern const bool under_wine;
extern const std::string sep;

// A test of what only the Linux build does, or of what only a Linux file
// system holds (symbolic links, FIFOs, devices, names that are not UTF-8,
// which Wine shows as their targets, as something else or not at all):
// the run of the Windows build leaves it out.
#ifdef TOLVEX_WINE
#define LINUX_ONLY_TEST(suite, name) [[maybe_unused]] static void suite##_##name##_linux_only()
#else
#define LINUX_ONLY_TEST(suite, name) TEST(suite, name)
#endif

// A test of what the program for Node.js can't do, its reason given where
// it is used: the run of that program (tests/node) leaves it out.
#ifdef TOLVEX_NODE
#define NATIVE_ONLY_TEST(suite, name) [[maybe_unused]] static void suite##_##name##_native_only()
#else
#define NATIVE_ONLY_TEST(suite, name) TEST(suite, name)
#endif

// The program's messages, as the expectations spell them.
// The pack header's line of a pack packwriter made, packed by TESTER.
inline const std::string packed_by = "\xFE File packed by TESTER\r\n";
// The square that opens a message, as a terminal draws it.
inline const std::string square = "\u25A0";

// The question about a file in the way, on standard error.
inline std::string question(const std::string& shown) {
    return "\r\r\n\xAD" "El fichero " + shown + " ya existe! \xA8" "Desea sobreescribirlo? (s/n) \r\r\n";
}

// A name as a result line puts it: to the right of 30 columns.
inline std::string right30(const std::string& name) {
    return std::string(name.size() < 30 ? 30 - name.size() : 0, ' ') + name;
}

struct RunResult {
    int status;       // exit status, or 128 + the signal that ended it
    std::string out;  // standard output, as bytes
    std::string err;  // standard error, as bytes
};

// Runs tolvex with the arguments, in cwd (or the current directory), with
// the input as its standard input, and in a session of its own, so with no
// controlling terminal.
RunResult run_tolvex(const std::vector<std::string>& args, const std::string& input = "",
                     const std::string& cwd = "");

// The same with the input through a pipe (as from `cat PACK |`) instead of
// a file.
RunResult run_tolvex_piped(const std::vector<std::string>& args, const std::string& input);

// The same under a limit on the size of the files it writes (ulimit -f),
// with SIGXFSZ at its default action, as a shell leaves it.
RunResult run_tolvex_limited(const std::vector<std::string>& args, unsigned long file_limit);

// The same as another user, for a test run as root, whose reads no file
// mode stops.
RunResult run_tolvex_as(uid_t uid, gid_t gid, const std::vector<std::string>& args);

// Replaces the calling process, a test's child, with tolvex (under Wine,
// with Wine running tolvex.exe).
[[noreturn]] void exec_tolvex(const std::vector<std::string>& args,
                              const char* bin = TOLVEX_BIN);

// A Linux path as Windows names it under Wine, on its drive Z:.
std::string windows_path(const std::string& path);

// The shell's command that runs a program of this build: under the
// emulator, for a build for another processor (TOLVEX_EMULATOR).
std::string command_of(const char* bin);

// A new empty directory for one test.
std::string scratch_dir();

// A pack of the entries, packed by "TESTER", in a scratch directory of its
// own: dir/test.mox, with dir/out made empty beside it.
struct Fixture {
    std::string dir;   // holds the pack
    std::string dest;  // dir/out, where it is extracted
    std::string pack;  // dir/test.mox
};
Fixture pack_of(const std::vector<PackEntry>& entries, const std::string& comment = "");
// The same with the pack's bytes as given.
Fixture pack_with(const std::string& bytes);

void write_file(const std::string& path, const std::string& bytes);
std::string read_file(const std::string& path);
bool path_exists(const std::string& path);

// Every name in a directory, sorted.
std::vector<std::string> list_dir(const std::string& dir);

// What the program prints before a pack's comment.
extern const std::string banner_text;

// The program on a pseudo-terminal of its own, as its controlling terminal,
// standard input, output and error. The test keeps the terminal's other end
// open, so its modes can be read after the program ends. The program starts
// at the test's first wait or key, so modes read before that are the ones
// it finds, however fast it gets to its question.
struct PtyRun {
    int pid;     // the program
    int waited;  // the test's child: the program, or the shell of its job
    int master;
    int slave;
    int go;            // the program starts when this is written or closed
    std::string seen;  // everything the program has shown so far
};

// With stdout_path, standard output goes to that file instead.
PtyRun pty_start(const std::vector<std::string>& args, const std::string& cwd,
                 const std::string& stdout_path = "");

// Where the standard channels go instead of the terminal: a file's path,
// "-" for a descriptor left closed, and for err "&1" for standard output's.
struct PtyIo {
    std::string in;
    std::string out;
    std::string err;
    bool in_piped = false;  // in's bytes come through a pipe, as from cat
    // As a job of a stand-in shell: the program has a process group of its
    // own under the session's leader, so a stop signal stops it, as in a
    // shell with job control.
    bool job = false;
    // The program started with the arguments: tolvex, or one that runs it
    // (under Wine, "cmd" with "/c" and tolvex.exe's path first).
    const char* bin = TOLVEX_BIN;
};
PtyRun pty_start(const std::vector<std::string>& args, const std::string& cwd, const PtyIo& io);

// The terminal's modes, as the program left them or set them.
struct termios pty_modes(const PtyRun& r);

// Whether the program is stopped, within the time.
bool pty_stopped(PtyRun& r, bool stopped, int timeout_ms = 5000);

// The first byte the terminal was sent that is neither UTF-8 text nor one
// of the controls the channels act on (BEL, BS, TAB, LF, CR and ESC D),
// described; "" when there is none.
std::string raw_byte_in(const std::string& seen);
// Reads what the program shows until the text appears; false after timeout.
bool pty_wait_for(PtyRun& r, const std::string& text, int timeout_ms = 5000);
void pty_type(PtyRun& r, const std::string& keys);
// Waits for the program to end, collecting the rest of its output; returns
// its status as run_tolvex does.
int pty_finish(PtyRun& r, int timeout_ms = 10000);
