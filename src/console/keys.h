// The keyboard: one key at a time, without echo.
#pragma once

#include <string>

// Asks on standard error whether the file at the shown path may be
// replaced, and waits for the answer: 's' or 'n', from S, s, N or n. Other
// keys, function and cursor keys whole, are ignored. When input ends or
// fails the answer is 'n'.
char ask_overwrite(const std::string& shown);
