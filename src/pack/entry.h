// The entries one after another, as extracting, listing and testing all
// read them.
#pragma once

#include <cstdint>
#include <string>

#include "pack/stream.h"

// Set when the pack ended inside an entry's data.
extern bool pack_ended_early;

// Reads the next entry header into entry_header; false when no further
// one can be read whole, the end of the pack.
bool read_entry_header(PackStream* pack);

// An entry whose stored name fails its checksum, as a run treats it: said
// on standard output, its data passed over.
void reject_entry(PackStream* pack, const std::string& stored);

// The pack ended inside the data of the entry shown as shown, after got
// bytes of it: said on standard output, and the run's status will say so.
void report_end_of_pack(const std::string& shown, uint32_t got);
