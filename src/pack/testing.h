// Testing a pack: every entry read through as an extraction reads it, with
// its checks and messages, and nothing written; or, for -p, its data
// written to standard output.
#pragma once

#include <cstdint>
#include <string>

#include "finish.h"
#include "pack/stream.h"

enum TestOutput {
    test_lines,   // a "Tested" line for each entry
    test_json,    // its member of the JSON listing, with the data's SHA-256
    test_print,   // its data on standard output, and no line
};

// Tests the sound entry whose header read_entry_header has just read, its
// stored name stored, and adds the bytes read of it to *bytes. False where
// standard output refused the data of -p.
bool test_entry(PackStream* pack, const std::string& stored, uint64_t* bytes, TestOutput out);

// The status of a test that read the number of entries, after its totals:
// 3 for a pack cut inside an entry's data, 7 for a damaged one (an entry
// rejected, or more or fewer entries than the header says), said in one
// last line, and 0 for a sound one. problem is set to what went wrong.
Status test_status(uint32_t processed, const char** problem);
