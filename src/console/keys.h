// The keyboard: one key at a time, without echo.
#pragma once

#include <string>

enum Reply { reply_keep, reply_replace };

// Asks on standard error whether the file at the shown path may be
// replaced, and waits for the answer: S or s replaces, N or n keeps. Other
// keys, function and cursor keys whole, are ignored. When input ends or
// fails the file is kept.
Reply ask_overwrite(const std::string& shown);
