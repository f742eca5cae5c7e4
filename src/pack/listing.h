// Listing a pack: each entry's header read and its data passed over,
// nothing written and nothing asked.
#pragma once

#include <cstdint>

#include "pack/stream.h"

// Lists the entry whose header read_entry_header has just read, a bad name
// too, on standard output, and adds its size to *bytes.
void list_entry(PackStream* pack, uint64_t* bytes);
