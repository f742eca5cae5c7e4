#pragma once

#include <cstdint>

#include "pack/format.h"
#include "pack/stream.h"

// The pack header as it was read, every byte.
extern uint8_t pack_header_raw[pack_header_size];

// Reads the pack header and leaves the stream at the comment; false, with
// "Unknown pack format" said, for a file that is not a pack.
bool read_pack_header(PackStream* pack);

// Shows the comment and the packer's name, and leaves the stream at the
// first entry. With json, the comment is the listing's "comment" member as
// well, and the packer's its "packer", written as the comment is read.
void show_comment(PackStream* pack, bool json);
