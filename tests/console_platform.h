// A terminal for the console channels alone, in place of the system's: the
// direct console and standard output are one screen, and every write to it
// is kept. For tests of what reaches the screen write by write.
#pragma once

#include <cstddef>
#include <string>

extern std::string fake_screen;   // every byte drawn, in order
extern size_t fake_draws;         // the writes that drew them
