// Testing a pack: every entry read through as an extraction reads it, with
// its checks and messages, and nothing written.
#pragma once

#include <cstdint>
#include <string>

#include "finish.h"
#include "pack/stream.h"

// Tests the sound entry whose header next_entry has just read, its stored
// name stored, and adds the bytes read of it to *bytes.
void test_entry(PackStream* pack, const std::string& stored, uint64_t* bytes);

// The status of a test that read the number of entries, after its totals:
// 3 for a pack cut inside an entry's data, 7 for a damaged one (an entry
// rejected, or more or fewer entries than the header says), said in one
// last line, and 0 for a sound one.
Status test_status(uint32_t processed);
