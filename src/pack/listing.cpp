#include "pack/listing.h"

#include "console/channels.h"
#include "pack/entry.h"
#include "pack/exact.h"
#include "pack/format.h"
#include "pack/json.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "platform/platform.h"

void json_entry_members(const std::string& stored, uint32_t held, const char* sha256,
                               const char* problem) {
    uint32_t size = entry_header.data_size;
    bool sound = name_is_sound(entry_header);
    json_key("name");
    json_cp437(reinterpret_cast<const uint8_t*>(stored.data()), stored.size());
    json_key("size");
    json_number(size);
    json_key("offset");
    json_number(entry_offset);
    json_key("name_ok");
    json_bool(sound);
    // The file a run with no DEST makes of it, in the system's own text.
    json_key("file");
    std::string shown;
    std::string name = file_name_here(stored, &shown);
    bool made = sound && name_can_be_made("", name);
    if (!made)
        json_null();
    else if (plat_text_cp437)
        json_cp437(reinterpret_cast<const uint8_t*>(name.data()), name.size());
    else
        json_utf8(name);
    json_key("complete");
    json_bool(held == size);
    if (sha256 != nullptr) {
        json_key("sha256");
        json_utf8(sha256);
    }
    json_key("problem");
    if (problem != nullptr)
        json_utf8(problem);
    else if (!sound)
        json_utf8("bad filename");
    else if (held < size)
        json_utf8(recover_cut ? "damaged: cut at another entry" : "cut short");
    else if (!made)
        json_utf8("cannot be created");
    else
        json_null();
}

void json_entry(const std::string& stored, uint32_t held, const char* sha256,
                const char* problem) {
    json_begin_object();
    json_entry_members(stored, held, sha256, problem);
    json_end_object();
}

// One line an entry: the size in ten columns (any 32-bit size fits), the
// stored name, and after it the name the file gets here where that is
// another, or why it gets none.
void list_entry(PackStream* pack, uint64_t* bytes, bool json) {
    uint32_t size = entry_header.data_size;
    std::string stored = stored_name_text(entry_header);
    bool sound = name_is_sound(entry_header);
    // A recovery reads the data first, so the line gives what is there of
    // it, marked where that is not all; a bad name's data is passed over
    // as a run passes it, unchecked.
    uint32_t held = recovering ? recover_skip(pack, size) : size;
    *bytes += held;

    std::string listed = stored;
    quote_listed(&listed);
    if (!json) {
        // Made, as a run with no DEST makes it, in the current directory.
        std::string made;
        std::string name = file_name_here(stored, &made);
        const char* mark = "";
        if (!sound)
            mark = "  (bad filename)";
        else if (!name_can_be_made("", name))
            mark = "  (cannot be created)";
        else if (made != stored)
            mark = " -> ";
        quote_listed(&made);
        out_printf("%10lu  %s%s%s%s\n", static_cast<unsigned long>(held), listed.c_str(), mark,
                   mark[0] == ' ' && mark[1] == '-' ? made.c_str() : "",
                   held < size ? "  (incomplete)" : "");
    }

    // With --exact the entry's object begins with what remakes it (exact.cpp).
    if (json && exact_listing) {
        exact_list_entry(pack, stored, listed);
        return;
    }
    if (!recovering)
        held = pack_skip(pack, size);
    if (sound && held < size)
        report_end_of_pack(listed, held);
    if (json)
        json_entry(stored, held, nullptr, nullptr);
}
