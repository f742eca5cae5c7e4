// What the program's shared code must know of DOS at compile time, in place
// of src/platform/default's values: every one differs here.
#pragma once

#include <cstddef>

// Code, data, stack and heap share one 64 KiB segment: the pack is read in
// 8,200 bytes at a time, about half the block it is passed in, the rest of
// that room being the options' code, the wildcards' and the recovery's
// (-r, about 4.2 KB), with a heap that holds 120 packs' names beside a run
// (measured in DOSBox: each DOS call costs about as much as copying 4 KB
// there; 8 MiB extracted in 4.9 s at 3000 cycles, 4.15 s with reads of
// 12,000), and no large page exists.
constexpr size_t plat_large_page = 1;
constexpr size_t plat_read_buffer = 8200;

// Room for the direct console's waiting progress lines: a block's read
// brings one, which fits here with a DOS path and a 127-byte name; a longer
// line goes out on its own.
constexpr size_t plat_console_buffer = 256;

// Names, arguments and the screen are code page 437, DOS's own, byte for
// byte.
constexpr bool plat_text_cp437 = true;

// No window closes with a DOS program: no last line is held.
constexpr bool plat_holds_at_exit = false;
