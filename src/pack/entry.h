// The entries one after another, as extracting, listing and testing all
// read them.
#pragma once

#include <cstdint>
#include <string>

#include "pack/stream.h"

// Set when the pack ended inside an entry's data.
extern bool pack_ended_early;

// How many entries next_entry rejected.
extern uint32_t entries_rejected;

// Reads the next entry header into entry_header; false when no further
// one can be read whole, the end of the pack.
bool read_entry_header(PackStream* pack);

enum EntryNext { entry_end, entry_rejected, entry_sound };

// The next entry as a run or a test takes it: entry_end where no further
// header can be read whole; entry_rejected for one whose stored name fails
// its checksum, said on standard output and its data passed over;
// entry_sound for one to pass, its stored name in *stored.
EntryNext next_entry(PackStream* pack, std::string* stored);

// The pack ended inside the data of the entry shown as shown, after got
// bytes of it: said on standard output, and the run's status will say so.
void report_end_of_pack(const std::string& shown, uint32_t got);
