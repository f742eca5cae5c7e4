#include "pack/index.h"

#include <algorithm>
#include <cstring>

#include "pack/format.h"
#include "pack/names.h"
#include "platform/platform.h"

PackIndex pack_index;

// Where in the pack the stream's next byte stands.
static uint64_t stream_at(const PackStream* s) { return s->read_to - (s->end - s->start); }

uint64_t entry_header_hash(const uint8_t* raw) {
    uint64_t h = 14695981039346656037u;  // FNV-1a
    for (size_t i = 0; i < entry_header_size; i++)
        h = (h ^ raw[i]) * 1099511628211u;
    return h;
}

std::string_view index_name(const PackIndex& index, const IndexEntry& e) {
    return std::string_view(index.names).substr(e.name_at, e.name_len);
}

long index_find(const PackIndex& index, std::string_view name) {
    auto it = std::lower_bound(index.by_name.begin(), index.by_name.end(), name,
                               [&](uint32_t i, std::string_view n) {
                                   return index_name(index, index.entries[i]) < n;
                               });
    if (it == index.by_name.end() || index_name(index, index.entries[*it]) != name)
        return -1;
    return static_cast<long>(*it);
}

// Of the entries of one name, only the last stays; the others' names stay
// in the pool, unused.
static void keep_the_later(PackIndex* index) {
    std::vector<uint32_t> order(index->entries.size());
    for (size_t i = 0; i < order.size(); i++)
        order[i] = static_cast<uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return index_name(*index, index->entries[a]) < index_name(*index, index->entries[b]);
    });
    std::vector<bool> kept(order.size(), false);
    for (size_t k = 0; k < order.size(); k++)
        if (k + 1 == order.size() || index_name(*index, index->entries[order[k]]) !=
                                         index_name(*index, index->entries[order[k + 1]]))
            kept[order[k]] = true;

    std::vector<uint32_t> moved_to(order.size());
    size_t n = 0;
    for (size_t i = 0; i < order.size(); i++) {
        moved_to[i] = static_cast<uint32_t>(n);
        if (kept[i])
            index->entries[n++] = index->entries[i];
    }
    index->entries.resize(n);
    index->entries.shrink_to_fit();
    index->by_name.clear();
    for (uint32_t i : order)
        if (kept[i])
            index->by_name.push_back(moved_to[i]);
}

IndexStatus read_pack_index(PackStream* pack, PackIndex* index, size_t name_max) {
    *index = PackIndex{};
    // A file shorter than the header leaves the rest zero: no signature.
    uint8_t raw[pack_header_size] = {};
    pack_read(pack, raw, sizeof raw);
    PackHeader header;
    decode_pack_header(raw, &header);
    if (memcmp(header.signature, pack_signature, signature_len) != 0)
        return index_not_a_pack;

    // The entries begin where the comment ends, or where the pack does.
    uint32_t left = comment_length(header);
    while (left > 0) {
        size_t got;
        uint8_t* chunk = pack_next(pack, left, &got);
        if (got == 0)
            break;
        plat_swap_nibbles(chunk, got);
        index->comment.append(reinterpret_cast<const char*>(chunk), got);
        left -= static_cast<uint32_t>(got);
    }

    for (;;) {
        uint8_t eh[entry_header_size];
        if (pack_read(pack, eh, sizeof eh) != sizeof eh)
            break;
        EntryHeader e;
        decode_entry_header(eh, &e);
        uint64_t data_at = stream_at(pack);
        uint32_t held = pack_skip(pack, e.data_size);
        if (!name_is_sound(e))
            continue;
        std::string name = plat_file_name(file_name_of(base_name(stored_name_text(e))));
        if (!plat_name_usable(name) || name.size() > name_max)
            continue;
        if (index->entries.size() == index_entry_limit) {
            index->beyond_limit = true;
            break;
        }
        if (held < e.data_size)
            index->cut_short = true;
        IndexEntry entry;
        entry.data_at = data_at;
        entry.header_hash = entry_header_hash(eh);
        entry.size = held;
        entry.name_at = static_cast<uint32_t>(index->names.size());
        entry.name_len = static_cast<uint16_t>(name.size());
        index->names += name;
        index->entries.push_back(entry);
    }
    index->names.shrink_to_fit();
    keep_the_later(index);
    return index_read;
}
