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

// Whether the pack's size and time of change are still those it had when
// it was opened: a pack written to, cut or grown since is no longer the
// one read.
bool posix_pack_unchanged();
