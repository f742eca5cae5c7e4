// What the program's shared code must know of this system at compile time.
#pragma once

#include <cstddef>

// Node's memory has no large pages (plat_large_pages does nothing); the
// pack's read buffer is 2 MiB as on Linux, one call of node's for each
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
