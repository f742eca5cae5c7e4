// The pack as the program reads it: front to back through one large
// buffer. Entry data is decoded in place in that buffer and written out from
// it, so each byte is copied once into the program and once out of it, and
// a few large reads take the place of many small ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/platform.h"

// Each run of data is written with one write as large as this read: 2 MiB
// (platform_traits.h), or what a small system can hold. What 2 MiB was
// chosen on, measured with a 256 MiB entry, the sizes
// alternated in the same rounds (AMD EPYC virtual machine, Linux 6.18):
// - tmpfs: every size from 128 KiB to 2 MiB within 3% of the others, 64 KiB
//   up to a few per cent slower (twice the calls for the same pages);
// - ext4: 64 KiB 12% slower than 2 MiB (a large write gets large folios),
//   128 KiB to 2 MiB alike;
// - both: 2 MiB is one large page, and backed by one (plat_large_pages) the
//   buffer took 1-5% off the time on tmpfs and 7% on ext4.
// Reading in slices of 64-256 KiB under one large write, swapping each
// slice while it is in the cache, gained nothing on either; nor did a
// mapping of the pack, fallocate or sequential advice.
constexpr size_t pack_buffer_size = plat_read_buffer;

// A zero-filled static record, so its buffer takes no room in the program
// file and memory only once it is read into. The buffer is the part of the
// room that starts on a large page's edge: for a pack of a buffer or more,
// one large page where the system has them.
struct PackStream {
    bool open;
    size_t start;     // the bytes read and not yet taken are
    size_t end;       // buffer[start, end)
    uint8_t* buffer;  // pack_buffer_size bytes, set by pack_open
    uint64_t read_to;  // where in the pack buffer[end] stands
    uint8_t room[pack_buffer_size + plat_large_page];
};

extern PackStream pack_stream;

// Opens the pack at path; false when it can't be opened or is a directory.
bool pack_open(PackStream* s, const std::string& path);
void pack_close(PackStream* s);

// Where in the pack the next byte to be taken stands.
inline uint64_t pack_position(const PackStream* s) { return s->read_to - (s->end - s->start); }

// Copies the next n bytes; fewer only where the pack ends or a read fails.
size_t pack_read(PackStream* s, uint8_t* to, size_t n);

// Up to n of the next bytes, left in the buffer, where the caller may
// change them; *got is 0 only where the pack ends or a read fails.
uint8_t* pack_next(PackStream* s, size_t n, size_t* got);

// Moves past n bytes, a position past the end included. A pack that can't
// seek, a pipe say, is read through instead. Returns how many of the n
// bytes the pack held (all of them where its size is not known).
uint32_t pack_skip(PackStream* s, uint32_t n);

// Makes at least n of the next bytes (n no more than the buffer) lie in the
// buffer one after another from buffer[start], those already there moved to
// its front; false where the pack ends, or a read fails, before them.
bool pack_fill(PackStream* s, size_t n);

// Copies up to n bytes from the offset at in the pack, the stream left
// where it stands: from the buffer where they are in it, else by a move
// there and back, else (a pack that can't seek) from the buffer filled on
// as far as them, the bytes not yet taken moved to its start. The count,
// fewer where the pack ends; -1 where they can't be reached (behind the
// stream, or beyond what the buffer can hold, in a pipe).
long pack_peek_at(PackStream* s, uint64_t at, uint8_t* to, size_t n);

