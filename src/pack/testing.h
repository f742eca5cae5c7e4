// Testing a pack: every entry read through as an extraction reads it, with
// its checks and messages, and nothing written.
#pragma once

#include <cstdint>

#include "pack/stream.h"

// Tests the next entry and adds the bytes read of it to *bytes; 0 when no
// further entry header can be read whole, 1 for every entry whose header
// was read.
int test_entry(PackStream* pack, uint64_t* bytes);
