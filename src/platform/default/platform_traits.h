// What the program's shared code must know of the system at compile time:
// these values for every system whose folder has no platform_traits.h of
// its own (DOS and the page have theirs).
#pragma once

#include <cstddef>

// Large pages are 2 MiB where the system has them (plat_large_pages does
// nothing where it has none); the pack's read buffer is one of them
// (platform/platform.h, pack/stream.h).
constexpr size_t plat_large_page = size_t{2} * 1024 * 1024;
constexpr size_t plat_read_buffer = size_t{2} * 1024 * 1024;

// Room for the direct console's waiting progress lines.
constexpr size_t plat_console_buffer = 16384;

// Names, arguments and the text drawn on a terminal are UTF-8.
constexpr bool plat_text_cp437 = false;

// A window opened for the program alone may be held at the end, on its last
// line (plat_hold_at_exit).
constexpr bool plat_holds_at_exit = true;
