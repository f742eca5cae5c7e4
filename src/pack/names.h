// Where an entry is written: its stored name cut to the base name, in the
// destination directory.
#pragma once

#include <string>

#include "pack/format.h"

// The stored name up to its NUL, at most all of its bytes.
std::string stored_name_text(const EntryHeader& h);

// What follows the last separator (the backslash, and the system's own),
// so that no stored name reaches outside the destination.
std::string base_name(const std::string& stored);

// Stored names are code page 437 text; the system's file names and the
// command line are UTF-8, or on a system of code page 437 (plat_text_cp437)
// that text itself, which both functions below then give back as it is.

// The name a base name is created under: bytes 0x20-0x7E as they are, every
// other byte as the UTF-8 form of its code page 437 character, as the
// terminal draws it. A stored name ends at its NUL, so 0x00 never reaches
// here (the table would make it a blank).
std::string file_name_of(const std::string& base);

// Text from the command line as the messages show it, in code page 437: a
// character code page 437 lacks, or a byte that is not part of a UTF-8
// character, is "?". The messages show it as a name, so • ◘ ○ ◙ ♪ come back
// as their bytes 7, 8, 9, 10, 13, drawn again as those glyphs.
std::string display_path(const std::string& utf8);

// Whether a name from plat_file_name can be created in the directory (""
// the current one): a name of its own, no longer than the file system
// there takes. A run and a listing ask the same.
bool name_can_be_made(const std::string& dir, const std::string& name);

// The name the file of a stored name is made under here: its base name in
// the system's form, by the system's rules (plat_file_name). In *shown how
// the messages name that file: the base name as stored, or as made where
// the rules changed it.
std::string file_name_here(const std::string& stored, std::string* shown);

// A name made as a listing or a test shows it: put in double quotes, a
// double quote in it doubled, when it is empty or holds a blank (0x20 or
// 0xFF) or a double quote, so that the marks after it, which begin with a
// blank, can't be read into it nor it into them.
void quote_listed(std::string* name);

// Text from the command line as code page 437 bytes, for a pack's comment,
// packer and stored names: false where a character has no byte there or a
// byte is not part of a UTF-8 character.
bool text_to_cp437(const std::string& utf8, std::string* cp437);
