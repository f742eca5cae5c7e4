// The pack's comment as the folder's attribute holds it.
#pragma once

#include <string>

// The largest value of an extended attribute Linux passes.
constexpr size_t attr_value_limit = 65536;

// UTF-8: every byte from 0x80 up as its code page 437 character, as a
// terminal shows the comment; below 0x20 and 0x7F, line breaks among them,
// as they are. Cut to whole characters within attr_value_limit bytes.
std::string comment_utf8(const std::string& stored);
