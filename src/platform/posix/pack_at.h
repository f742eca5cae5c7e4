// Reads of the open pack at any offset, from any thread, for the mount,
// which only POSIX systems have.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>

// Whether the pack is a regular file, which reads at an offset can reach.
bool posix_pack_is_file();

// Reads n bytes from offset at, retrying short reads; the count, fewer only
// where the pack ends, -1 on failure.
long posix_pack_read_at(uint8_t* to, size_t n, uint64_t at);

// The pack's time of last change, as it was opened.
struct timespec posix_pack_time();

// Whether the pack's size, time of modification and time of change are
// still those it had when it was opened. Anything done to the file since
// (written to, cut, grown, its time set back, renamed, linked, replaced by
// another under its name) moves the time of change, which no one can set.
bool posix_pack_unchanged();
