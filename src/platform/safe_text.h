// Paths shown on a terminal by the platform itself, outside the console's
// rendering: the last line of a held run.
#pragma once

#include <string>

// UTF-8 characters as they are, and a control character, a C1 control or a
// byte that is not UTF-8 as "?", so that no name acts on the terminal.
std::string safe_text(const std::string& s);
