#pragma once

#include "pack/stream.h"

// Reads the pack header, refuses a file that is not a pack (status 6), shows
// the comment and the packer's name, and leaves the stream at the first
// entry.
void read_pack_header(PackStream* pack);
