// The DOS build makes packs, but not again from a listing: its 64 KiB
// segment has no room for the reader of listings, which only another
// system's -l --json --exact writes.
#include "pack/remake.h"

#include "console/channels.h"

Status remake_pack(const std::string&, const std::string&, const std::string&, bool) {
    out_printf("\xFE This build of Tolvex does not make packs from a listing\n");
    return status_usage;
}
