#include "pack/exact.h"

#include <set>
#include <string>

#include "pack/entry.h"
#include "pack/format.h"
#include "pack/header.h"
#include "pack/json.h"
#include "pack/listing.h"
#include "pack/names.h"
#include "pack/sha256.h"
#include "platform/platform.h"

bool exact_listing;

static std::string comment;
static std::set<std::string> files_made;  // by the entries so far
static size_t header_bytes;  // fewer than the header where the pack is shorter
static size_t tail_bytes;

void exact_comment(const uint8_t* p, size_t n) {
    if (exact_listing)
        comment.append(reinterpret_cast<const char*>(p), n);
}

// The "exact" member; how many of the entry's bytes the pack holds. file:
// the file a run makes of it, "" for none.
static uint32_t exact_entry(PackStream* pack, const std::string& file) {
    uint32_t size = entry_header.data_size;
    json_key("exact");
    json_begin_object();
    json_key("header");
    json_hex(entry_header_raw, entry_header_size);
    // Capitals and small letters alike, as some systems' folders take them.
    std::string key = file;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    bool kept = file.empty() || !files_made.insert(key).second;
    Sha256 sum;
    sha256_begin(&sum);
    if (kept) {
        json_key("data");
        json_string_begin();
    }
    uint32_t held = 0;
    while (held < size) {
        size_t got;
        uint8_t* chunk = pack_next(pack, size - held, &got);
        if (got == 0)
            break;
        if (kept) {
            for (size_t i = 0; i < got; i++)
                chunk[i] = swap_nibbles(chunk[i]);
            json_string_hex(chunk, got);
        } else {
            plat_swap_nibbles(chunk, got);
            sha256_add(&sum, chunk, got);
        }
        held += static_cast<uint32_t>(got);
    }
    if (kept) {
        json_string_end();
    } else {
        // What -c --from checks a file shared with a later entry against.
        char hex[65];
        sha256_end(&sum, hex);
        json_key("sha256");
        json_utf8(hex);
    }
    // A pack cut inside the data: its file holds the bytes that were there.
    if (held < size) {
        json_key("held");
        json_number(held);
    }
    json_end_object();
    return held;
}

void exact_list_entry(PackStream* pack, const std::string& stored, const std::string& listed) {
    std::string shown;
    std::string file = file_name_here(stored, &shown);
    bool sound = name_is_sound(entry_header);
    if (!sound || !name_can_be_made("", file))
        file.clear();
    json_begin_object();
    uint32_t held = exact_entry(pack, file);
    if (sound && held < entry_header.data_size)
        report_end_of_pack(listed, held);
    json_entry_members(stored, held, nullptr, nullptr);
    json_end_object();
}

void exact_pack_end(PackStream* pack) {
    uint64_t end = pack_position(pack);
    header_bytes = end < pack_header_size ? static_cast<size_t>(end) : pack_header_size;
    // A failed read of a header leaves what it got of it.
    tail_bytes = end > entry_offset ? static_cast<size_t>(end - entry_offset) : 0;
    if (tail_bytes >= entry_header_size || end <= pack_header_size)
        tail_bytes = 0;
}

void exact_pack_json() {
    json_key("exact");
    json_begin_object();
    json_key("header");
    json_hex(pack_header_raw, header_bytes);
    json_key("comment");
    json_hex(reinterpret_cast<const uint8_t*>(comment.data()), comment.size());
    json_key("tail");
    json_hex(entry_header_raw, tail_bytes);
    json_end_object();
    comment.clear();
    files_made.clear();
}
