// -l --json --exact: beside each pack's and each entry's members, an
// "exact" member with what -c --from needs to make the pack again byte for
// byte from the extracted files: the headers as they are, every byte the
// format gives no meaning to among them, the comment's bytes, the bytes
// after the last entry, and the data of each entry whose file a run
// doesn't make (a bad name, or one that can't be created here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pack/stream.h"

extern bool exact_listing;

// The comment's bytes, decoded, as they are read (nothing unless
// exact_listing).
void exact_comment(const uint8_t* p, size_t n);

// The "exact" member of the entry whose header was just read, its data
// read through: into the member where the listing keeps it, else into its
// SHA-256; how many of its bytes the pack holds. file: the file a run
// makes of it, "" for none. The listing keeps the data of an entry whose
// file a run doesn't make, and of one whose file an entry before it makes
// too: one folder holds only one of them.
uint32_t exact_entry(PackStream* pack, const std::string& file);

// After the last entry: what is left of the pack, too little for a header.
void exact_pack_end(PackStream* pack);

// The pack's "exact" member.
void exact_pack_json();
