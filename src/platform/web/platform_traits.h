// What the program's shared code must know of the page at compile time:
// src/platform/default's values, but for the held last line.
#pragma once

#include <cstddef>

// Large pages are 2 MiB where the system has them; the pack's read buffer
// is one of them (platform/platform.h, pack/stream.h).
constexpr size_t plat_large_page = size_t{2} * 1024 * 1024;
constexpr size_t plat_read_buffer = size_t{2} * 1024 * 1024;

// Room for the direct console's waiting progress lines.
constexpr size_t plat_console_buffer = 16384;

// Names, arguments and the text drawn on a terminal are UTF-8.
constexpr bool plat_text_cp437 = false;

// The page keeps a run's screen itself: no last line is held.
constexpr bool plat_holds_at_exit = false;
