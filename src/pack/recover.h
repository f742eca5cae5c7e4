// Reading a damaged pack (-r). Where the plain reading gives up or goes
// wrong (a header whose name fails its checksum, a size that runs past the
// end or lands where neither a header nor the end follows, a pack header
// whose signature is damaged), the reading looks for the next offset that
// holds a header it takes for sound, inside the data a wrong size swallowed
// too, and goes on from there. Where the plain reading lands right, it is
// followed, so a pack stored whole inside an entry stays that entry's data.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pack/stream.h"

extern bool recovering;  // -r

// Whether anything was passed over or cut in this pack, so its result is
// partial.
extern bool recovered_damage;

// The ranges of the pack's bytes passed over, each its first and last,
// for the JSON listing: as many as damaged_kept; past that,
// the last one kept covers every one after it as well. A system whose
// read buffer is small (DOS, which lists no JSON) keeps one.
constexpr size_t damaged_kept = pack_buffer_size >= 65536 ? 4096 : 1;
extern uint64_t damaged[damaged_kept][2];
extern size_t damaged_count;

// A header's 144 bytes as the recovery takes them for sound: the checksum
// holds and the name is plausible (see recover.cpp).
bool header_plausible(const uint8_t* raw);

// For the pack just opened: the damage counted afresh.
void recover_begin();

// The pack header's signature is damaged, its 148 bytes read. True where
// the header is taken all the same: its offset of the first entry leads to
// a header or the end. Else the stream is put back at the pack's start and
// moved to the first sound header, what came before it passed over; false
// where none is found, so the file is no pack.
bool recover_pack_header(PackStream* pack);

// How many of the comment's length bytes are the comment: all of them
// where the first entry's offset leads to a header or the end; else as
// many as come before a header found inside them, which the comment's
// reading stops at (recover_data).
void recover_comment(PackStream* pack, uint32_t length);

// The next entry header, read into entry_header and entry_header_raw as
// read_entry_header does, where the plain reading would read it or behind
// damage passed over; false at the end of the pack.
bool recover_entry_header(PackStream* pack);

// The next run of the current entry's data (or of the comment), as
// pack_next gives it; in a recovery none past a header found inside it,
// where *got is 0 and recover_cut is set.
uint8_t* recover_data(PackStream* pack, size_t n, size_t* got);

// Passes over n bytes of the entry's data as pack_skip does, stopping
// where recover_data stops; how many of them were passed.
uint32_t recover_skip(PackStream* pack, uint32_t n);

// Set where the data ended at a header found inside it: the entry was cut
// by damage (or its size was wrong), not by the end of the pack.
extern bool recover_cut;

// The message of an entry (or of "the comment") cut by damage, shown as
// shown, after got of its size bytes.
void report_cut(const char* shown, uint32_t got, uint32_t size);
