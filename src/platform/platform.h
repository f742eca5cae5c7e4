// What the operating system provides: the program's arguments, its files,
// its console and keyboard, and the end of the process. Plain functions,
// one implementation per system (posix/, windows/, web/, dos/), chosen by
// the build, which also puts on the include path the system's
// platform_traits.h, or src/platform/default's where it has none.
//
// Paths and arguments are UTF-8 text, except on a system whose own text is
// code page 437 (plat_text_cp437), where they are its bytes as they are.
// The platform keeps the program's open files itself, so the end of the
// program can close them without knowing what they hold.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform_traits.h"

// ---- Start and end of the process

// The first call of the program: makes the standard channels safe to use
// (where the next file opened would take the number of a closed one, that
// one is opened on the null device first), has a write beyond a file-size
// limit fail rather than end the process, and returns the arguments, the
// program's name first, as UTF-8.
std::vector<std::string> plat_start(int argc, char** argv);

// Signals and console events that end the program from outside (a
// terminal closed, a kill, Ctrl-Break) run the handler, which must end
// the process with plat_die_of_signal.
void plat_catch_ending_signals(void (*handler)(int));

// Ends the process with the status; nothing is flushed or closed here.
// After plat_hold_at_exit, it first shows one last line on the terminal or
// console, where the files went or that none was extracted, and waits for
// one key there.
[[noreturn]] void plat_exit(int status);

// Has plat_exit hold the window at the end, for a program started by a
// desktop entry or a launcher, whose window closes with it. The key comes
// from the terminal or console itself, never from standard input; without
// one there is no wait. An ending signal or console event during the wait
// ends the process with the status it was given.
void plat_hold_at_exit();

// The absolute path of an existing directory, as the system shows it, for
// the last line of a held run; as far as the system can say, however long.
std::string plat_absolute_path(const std::string& dir);

// The folder the last line names when a file was made, drawn already as
// the terminal or console shows it (UTF-8).
void plat_hold_folder(const std::string& drawn);

// Ends the process as the signal would have. Safe in a signal handler.
[[noreturn]] void plat_die_of_signal(int sig);

// ---- The pack

// Opens the pack for reading; false when it can't be, or is a directory.
bool plat_pack_open(const std::string& path);

// Reads up to n bytes; the count, 0 at the end of the pack, -1 on failure.
long plat_pack_read(uint8_t* to, size_t n);

// Moves n bytes forward from the current position, past the end included;
// false when the pack can't seek (a pipe, say).
bool plat_pack_seek(uint64_t n);

// Moves to the offset at from the start of the pack, back or forward, past
// the end included; false when the pack can't seek. For the reading of a
// damaged pack, which looks ahead and comes back.
bool plat_pack_seek_to(uint64_t at);

void plat_pack_close();

// The pack's size in bytes where the system knows it (a file), else 0.
uint64_t plat_pack_size();

// Whether the open pack is a file in a directory: not a pipe, a terminal
// or a device, which have no folder beside them.
bool plat_pack_is_file();

// The packs an operand names. Where the system's shell passes * and ?
// through to the program (DOS, Windows), an operand whose last part holds
// one stands for the files there whose names match it, in name order, each
// with the operand's folder part before it; none when nothing matches.
// Elsewhere, and for an operand without them, the operand itself.
std::vector<std::string> plat_pack_operands(const std::string& operand);

// ---- Memory

// Asks the system to back n bytes at p, which start on the edge of a large
// page (plat_large_page bytes), with large pages where it offers them, so a
// buffer filled again and again costs a few page faults and TLB entries
// instead of one per 4 KiB. Nothing happens where there are none.
void plat_large_pages(void* p, size_t n);

// Exchanges the two halves of each of the n bytes at p, in place: the pack's
// data as it is stored to the bytes it stands for, and back. The system's
// own form where one is faster than the portable loop (nibbles.cpp).
void plat_swap_nibbles(uint8_t* p, size_t n);

// Runs the SHA-256 compression over the blocks of 64 bytes at p: the
// processor's own instructions where it has them (sha256_blocks.cpp).
void plat_sha256_blocks(uint32_t state[8], const uint8_t* p, size_t blocks);

// ---- Names of files

// The separator closing a destination directory, and whether a byte ends
// one already.
char plat_dir_separator();
bool plat_is_dir_separator(char c);

// The bytes after whose last one a stored name's base name begins.
const char* plat_name_separators();

// A base name, in UTF-8, as the system can create it, and whether the
// result can name a file of its own in a directory.
std::string plat_file_name(const std::string& utf8);
bool plat_name_usable(const std::string& name);

// Whether the file system holding the directory (the current one for "")
// takes a name this long, a name from plat_file_name.
bool plat_name_fits(const std::string& dir, const std::string& name);

// Whether the argument asks for help as this system's programs are asked:
// "/?" on DOS and Windows.
bool plat_is_help_switch(const std::string& arg);

// ---- Output files

// The folder of -d: made at the path, or, where one is there already,
// taken when it is a real directory this program may write in, never a
// link to one. It is then held for the rest of the run: every path given
// to the calls below names a file in it by its last part, and reaches the
// folder held whatever becomes of its path meanwhile. False, and nothing
// held, where the folder can't be made or used.
bool plat_dest_folder(const std::string& path);

// Lets the folder of -d go after its pack: paths are as they are again, for
// the next pack and its folder.
void plat_dest_folder_leave();

// Whether anything at all is at the path: a file, a directory, a link
// (dangling or not), a device.
bool plat_exists(const std::string& path);

// The name under which the system keeps what is at an existing path: the
// path's own last part, unless the system found the file under another of
// its names (on Windows a short alias: LONG~1.TXT for LongVictimFile.txt).
// A name that differs only in case is the path's own.
std::string plat_name_on_disk(const std::string& path);

enum PlatCreate { plat_created, plat_not_created, plat_is_the_pack, plat_in_the_way };

// Creates the output file. With replace, anew, or emptying the file that is
// there; a link at the path is replaced, never written through, and the
// pack itself, under any name, is never opened for writing. Without
// replace, only where nothing at all is at the path: plat_in_the_way when
// something is.
PlatCreate plat_output_create(const std::string& path, bool replace);

// Writes what it can; returns how many bytes went out, fewer than n only
// when the file refused them or none is open.
size_t plat_output_write(const uint8_t* p, size_t n);

bool plat_output_open();

// Closes the output file; false when the system reports that its data
// could not be kept.
bool plat_output_close();

// Closes the pack and any output file, results unchecked: the end of the
// program. An output file keeps what was written to it.
void plat_close_files();

// ---- The text channels and the direct console

enum PlatChannel { plat_stdout, plat_stderr, plat_console };

// Opens the direct console, when there is one, and finds which channels
// are terminals.
void plat_channels_open();

// Whether the channel is shown on a terminal (for the direct console:
// whether there is one at all).
bool plat_is_terminal(PlatChannel c);

// Writes bytes as they are, for a channel that is not a terminal.
void plat_write(PlatChannel c, const char* p, size_t n);

// Shows rendered text on a terminal channel: UTF-8 characters, and the
// control bytes 7 (bell), 8 (one column left), 9 (tab, text channels only),
// 10 (one row down; on the direct console in the same column) and 13 (to
// the left edge) as single bytes that act. No other byte below 0x20 and no
// escape sequence ever comes here. Where plat_text_cp437 is set the
// characters are code page 437 bytes instead, and a character whose byte is
// below 0x20 comes as ESC (0x1B) and that byte (plat_glyph_escape). Safe in
// a signal handler, which shows what the direct console still holds: no
// memory taken from the heap.
void plat_draw(PlatChannel c, const char* utf8, size_t n);
constexpr char plat_glyph_escape = 0x1B;

// Standard output shown on a terminal, as the bytes it would carry if it
// were redirected (code page 437, CR LF), for a system that also keeps a
// log of it; the others ignore it.
void plat_log_stdout(const char* p, size_t n);

void plat_channels_close();

// ---- Data on standard output (-p, and the JSON listing)

// From here on standard output carries bytes as they are: switched to
// binary where the system has a text mode for it.
void plat_stdout_binary();

// Writes all n bytes to standard output; false when it refuses them (a
// full disk, a closed pipe where that does not end the program).
bool plat_stdout_data(const uint8_t* p, size_t n);

// ---- The keyboard

// Before and after a question's wait for keys. Keys come from standard
// input, or, when standard input is the open pack (the same file, a pipe
// included), from the controlling terminal or console, and from nowhere
// when there is none: the pack's bytes are never keys. From a terminal they
// come one at a time with no echo, no line editing and Ctrl-C an ordinary
// key, input already waiting there is discarded, so only a key pressed after
// the question answers it, and a stop and continue during the wait keeps
// that mode. Input that is not a terminal is read as it comes.
void plat_keys_begin();
void plat_keys_end();

// Between the two: whether the keys come from a terminal on which standard
// error is not shown, so that the question must be shown there too.
bool plat_question_hidden();

constexpr int plat_key_end = -1;      // input ended or failed
constexpr int plat_key_ignored = -2;  // a function or cursor key, taken whole

// One key: its character code, or one of the two values above.
int plat_read_key();

// Puts the terminal or console back as it was before plat_keys_begin, if a
// wait changed it. Safe in a signal handler.
void plat_terminal_restore();

// ---- Making a pack (making.cpp of each system; the DOS and web builds
// make none and have plat_new_pack_discard alone)

enum PlatKind { plat_kind_missing, plat_kind_file, plat_kind_dir, plat_kind_other };

// What is at the path, a link followed to what it names, and a file's size.
PlatKind plat_kind_of(const std::string& path, uint64_t* size);

// Whether the path is a symbolic link (or another system's link or junction).
bool plat_is_link(const std::string& path);

// Whether both paths name the one file; false when either is missing.
bool plat_same_file(const std::string& a, const std::string& b);

// Whether the path starts from a root or a drive rather than from the
// current directory.
bool plat_path_is_absolute(const std::string& path);

// The names in a directory, "." and ".." left out, in no particular
// order; false when it can't be read.
bool plat_dir_names(const std::string& path, std::vector<std::string>* names);

// A file the pack is made of, read as the pack is: the count, 0 at its end,
// -1 on failure.
bool plat_input_open(const std::string& path);
long plat_input_read(uint8_t* to, size_t n);
void plat_input_close();

// The new pack is written to a file of its own beside path, made new under
// a name no other file has, and becomes path only when whole: flushed to
// the disk, then renamed over it (where replace allows; without it, a file
// that came to the path meanwhile stays and the commit fails). False when
// a step fails; the temporary file is then gone.
bool plat_new_pack_begin(const std::string& path);
size_t plat_new_pack_write(const uint8_t* p, size_t n);
bool plat_new_pack_commit(const std::string& path, bool replace);

// Closes the file being read and removes the temporary file of a pack not
// yet committed: the end of the program, a signal's too. Safe in a signal
// handler.
void plat_new_pack_discard();
