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

// The entry whose header was just read as a member of the listing's
// "entries", its "exact" member first, then json_entry's; listed: its
// name as the messages show it. The data is read through: into "exact"
// where the listing keeps it, else into its SHA-256. The listing keeps the
// data of an entry whose file a run doesn't make, and of one whose file an
// entry before it makes too: one folder holds only one of them.
void exact_list_entry(PackStream* pack, const std::string& stored, const std::string& listed);

// After the last entry: what is left of the pack, too little for a header.
void exact_pack_end(PackStream* pack);

// The pack's "exact" member.
void exact_pack_json();
