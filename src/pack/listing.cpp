#include "pack/listing.h"

#include <string>

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "pack/names.h"
#include "platform/platform.h"

// One line an entry: the size in ten columns (any 32-bit size fits), the
// stored name, and after it the name the file gets here where that is
// another, or why it gets none.
int list_entry(PackStream* pack, uint64_t* bytes) {
    if (!read_entry_header(pack))
        return 0;
    uint32_t size = entry_header.data_size;
    unsigned long shown_size = size;
    std::string stored = stored_name_text(entry_header);
    *bytes += size;

    // A bad name's data is passed over as a run passes it, unchecked.
    std::string listed = listed_name(stored);
    if (!name_is_sound(entry_header)) {
        out_printf("%10lu  %s  (bad filename)\n", shown_size, listed.c_str());
        pack_skip(pack, size);
        return 1;
    }
    // Made, as a run with no DEST makes it, in the current directory.
    std::string name = plat_file_name(file_name_of(base_name(stored)));
    std::string made = display_path(name);
    if (!name_can_be_made("", name))
        out_printf("%10lu  %s  (cannot be created)\n", shown_size, listed.c_str());
    else if (made != stored)
        out_printf("%10lu  %s -> %s\n", shown_size, listed.c_str(), listed_name(made).c_str());
    else
        out_printf("%10lu  %s\n", shown_size, listed.c_str());

    uint32_t held = pack_skip(pack, size);
    if (held < size)
        report_end_of_pack(listed, held);
    return 1;
}
