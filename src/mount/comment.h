// The pack's comment as the folder's file .comment holds it.
#pragma once

#include <string>

// UTF-8: every byte from 0x80 up as its code page 437 character, as a
// terminal shows the comment; below 0x20 and 0x7F, line breaks among them,
// as they are.
std::string comment_utf8(const std::string& stored);
