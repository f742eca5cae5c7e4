// Where an entry is written: its stored name cut to the base name, in the
// destination directory.
#pragma once

#include <string>

#include "pack/format.h"

// The stored name up to its NUL, at most all of its bytes.
std::string stored_name_text(const EntryHeader& h);

// What follows the last backslash or slash, so that no stored name reaches
// outside the destination.
std::string base_name(const std::string& stored);

// A base name that can name a file of its own: not empty, "." or "..".
bool base_name_usable(const std::string& base);
