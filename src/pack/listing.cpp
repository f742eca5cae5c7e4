#include "pack/listing.h"

#include <string>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "platform/platform.h"

// One line an entry: the size in ten columns (any 32-bit size fits), the
// stored name, and after it the name the file gets here where that is
// another, or why it gets none.
void list_entry(PackStream* pack, uint64_t* bytes) {
    uint32_t size = entry_header.data_size;
    std::string stored = stored_name_text(entry_header);
    *bytes += size;

    // Made, as a run with no DEST makes it, in the current directory.
    std::string made;
    std::string name = file_name_here(stored, &made);
    bool sound = name_is_sound(entry_header);
    const char* mark = "";
    if (!sound)
        mark = "  (bad filename)";
    else if (!name_can_be_made("", name))
        mark = "  (cannot be created)";
    else if (made != stored)
        mark = " -> ";
    std::string listed = stored;
    quote_listed(&listed);
    quote_listed(&made);
    out_printf("%10lu  %s%s%s\n", static_cast<unsigned long>(size), listed.c_str(), mark,
               mark[0] == ' ' && mark[1] == '-' ? made.c_str() : "");

    // A bad name's data is passed over as a run passes it, unchecked.
    uint32_t held = recover_skip(pack, size);
    if (sound && held < size)
        report_end_of_pack(listed, held);
}
