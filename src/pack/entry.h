// The entries one after another, as extracting, listing and testing all
// read them.
#pragma once

#include <cstdint>
#include <string>

#include "pack/format.h"
#include "pack/stream.h"

// Set when the pack ended inside an entry's data.
extern bool pack_ended_early;

// How many entries were rejected for a stored name that fails its checksum.
extern uint32_t entries_rejected;

// The entry header last read as it was, every byte, and where in the pack
// it starts.
extern uint8_t entry_header_raw[entry_header_size];
extern uint64_t entry_offset;

// Reads the next entry header into entry_header; false when no further
// one can be read whole, the end of the pack.
bool read_entry_header(PackStream* pack);

// An entry whose stored name fails its checksum, as a run or a test meets
// it: said on standard output, counted, and its data passed over. Returns
// how many of its bytes the pack holds.
uint32_t reject_entry(PackStream* pack, const std::string& stored);

// The pack ended inside the data of the entry shown as shown, after got
// bytes of it: said on standard output, and the run's status will say so.
void report_end_of_pack(const std::string& shown, uint32_t got);
