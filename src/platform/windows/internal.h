// What the Windows layer's files share among themselves, and no one else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// ---- UTF-8, the program's text, and UTF-16, the system's (text.cpp)

// A lone surrogate, which Windows allows in names, keeps a 3-byte form of
// its own in UTF-8, so that every name comes back whole; a byte that is not
// UTF-8 becomes U+FFFD.
std::string win_utf8(const wchar_t* w, size_t n);
std::wstring win_wide(const char* s, size_t n);
// The same into the caller's buffer, with no memory taken from the heap
// (a console event's handler draws while the program stands still, maybe
// inside the heap's lock): as much of s as fits in room units (2 at
// least). Returns the bytes of s taken, and their units in *made.
size_t win_wide_into(const char* s, size_t n, wchar_t* to, size_t room, size_t* made);

// ---- Paths and files (files.cpp)

// A path as the file calls get it: absolute, with the \\?\ prefix that lifts
// the length limit (\\?\UNC\ for a network path); a device's path as it is.
// Empty when the system can't make it absolute.
std::wstring win_system_path(const std::string& path);

// Whether the handle reads the open pack's file, under whatever name.
bool win_is_the_pack(void* handle);

// Writes all n bytes to the file's handle, or as many as it takes before it
// refuses; the count written.
size_t win_write_all(void* handle, const uint8_t* p, size_t n);

// ---- The command line (process.cpp)

// Split as the C runtime of Windows splits it: blanks and tabs separate,
// double quotes group, backslashes escape only a double quote; the
// program's name, first, ends at the first blank or the closing quote.
std::vector<std::string> win_split_command_line(const wchar_t* line);

// ---- Keys (terminal.cpp)

// Whether a key event's control-key state holds Alt as Alt: AltGr (the
// right Alt with Ctrl) is not.
bool win_alt_held(unsigned long state);

// True while the program waits for a key at its question.
extern volatile long win_keys_awaited;

// ---- The wait at the end of a held run (own_console.cpp)

// A console made for this program alone is looked at once, at the start.
void win_note_console();
// Each output file made: the last line names the folder, not "no file".
void win_output_made();
// The last line and the wait for a key, with the status kept in
// win_held_status meanwhile (-1 before).
void win_hold_own_console(int status);
extern volatile long win_held_status;
