// Listing a pack: each entry's header read and its data passed over,
// nothing written and nothing asked.
#pragma once

#include <cstdint>

#include "pack/stream.h"

// Lists the next entry on standard output and adds its size to *bytes; 0
// when no further entry header can be read whole, 1 for every entry whose
// header was read.
int list_entry(PackStream* pack, uint64_t* bytes);
