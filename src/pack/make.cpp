// The pack is made in two passes: first every file and folder given is
// looked at, and whatever the format can't hold (a long name, a large file,
// too many entries) is refused, all of it said, before anything is
// written; then the header, the comment and each entry go out through one
// block (new_pack.cpp).
#include "pack/make.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "console/channels.h"
#include "pack/format.h"
#include "pack/names.h"
#include "pack/new_pack.h"
#include "platform/platform.h"
#include "platform/short_names.h"

namespace {

struct Entry {
    std::string path;    // where the file is read from
    std::string stored;  // its stored name, code page 437
    uint32_t size;
};

std::vector<Entry> entries;
bool refused;

// The format's limits: a stored name keeps a NUL of its own, the count of
// entries is 16 bits, a size 32.
constexpr size_t longest_name = stored_name_len - 1;
constexpr size_t most_entries = 65535;
constexpr uint64_t largest_file = 0xFFFFFFFFu;

void refuse(const std::string& path, const char* why) {
    out_printf("\xFE Can't pack %s: %s\n", display_path(path).c_str(), why);
    refused = true;
}

void refuse_pack(const std::string& pack_path, const char* why) {
    out_printf("\xFE Can't make %s: %s\n", display_path(pack_path).c_str(), why);
    refused = true;
}

// One component of a stored name, from one of a path: as code page 437
// bytes, which must be printable (a control byte would act on the screen
// that lists it, and DOS refuses it in a name) and hold no backslash, the
// stored names' separator. With DOS names, cut as DOS cuts it, in capitals;
// a colon, a separator there, is mended like the characters DOS refuses.
bool stored_part(const std::string& part, bool dos_names, std::string* out, const char** why) {
    if (!text_to_cp437(part, out)) {
        *why = "its name has a character that code page 437 lacks";
        return false;
    }
    for (char c : *out) {
        unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            *why = "its name has a control character";
            return false;
        }
        if (c == '\\') {
            *why = "its name has a backslash, which stored names keep for folders";
            return false;
        }
    }
    if (dos_names) {
        std::replace(out->begin(), out->end(), ':', '_');
        *out = short_name(*out);
        for (char& c : *out)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
    }
    return true;
}

// Byte order, the same on every system and in every locale: a Shell sort,
// whose code is a fraction of std::sort's, which the DOS maker has no room
// for.
void sort_bytes(std::vector<std::string>* v) {
    size_t n = v->size();
    size_t h = 1;
    while (h < n / 3)
        h = 3 * h + 1;
    for (; h >= 1; h /= 3)
        for (size_t i = h; i < n; i++)
            for (size_t j = i; j >= h && (*v)[j - h] > (*v)[j]; j -= h)
                (*v)[j - h].swap((*v)[j]);
}

void add_path(const std::string& path, const std::string& stored, const std::string& pack_path,
              bool dos_names);

void add_folder(const std::string& path, const std::string& stored, const std::string& pack_path,
                bool dos_names) {
    std::vector<std::string> names;
    if (!plat_dir_names(path, &names)) {
        refuse(path, "the folder can't be read");
        return;
    }
    sort_bytes(&names);
    // Room for the folder's files at once, not twice what the list held:
    // the DOS maker's heap holds the old list and the new while it grows.
    size_t need = entries.size() + names.size();
    if (need > entries.capacity())
        entries.reserve(std::max(need, entries.capacity() * 2));
    std::string base = path;
    if (!plat_is_dir_separator(base.back()))
        base += plat_dir_separator();
    for (const std::string& name : names) {
        std::string child = base + name;
        // A link to a folder is not followed: it could lead back here.
        uint64_t size = 0;
        if (plat_is_link(child) && plat_kind_of(child, &size) == plat_kind_dir) {
            out_printf("\xFE Leaving out %s: a link to a folder\n", display_path(child).c_str());
            continue;
        }
        std::string part;
        const char* why = nullptr;
        if (!stored_part(name, dos_names, &part, &why)) {
            refuse(child, why);
            continue;
        }
        add_path(child, stored.empty() ? part : stored + "\\" + part, pack_path, dos_names);
    }
}

void add_path(const std::string& path, const std::string& stored, const std::string& pack_path,
              bool dos_names) {
    uint64_t size = 0;
    PlatKind kind = plat_kind_of(path, &size);
    if (kind == plat_kind_missing) {
        refuse(path, "no such file or folder");
    } else if (kind == plat_kind_other) {
        refuse(path, "neither a file nor a folder");
    } else if (kind == plat_kind_dir) {
        add_folder(path, stored, pack_path, dos_names);
    } else if (plat_same_file(path, pack_path)) {
        out_printf("\xFE Leaving out %s: it is the pack being made\n",
                   display_path(path).c_str());
    } else if (stored.empty()) {
        refuse(path, "it leaves no name to store");
    } else if (stored.size() > longest_name) {
        refuse(path, "a stored name holds at most 127 bytes");
    } else if (size > largest_file) {
        refuse(path, "a pack holds files of less than 4 GiB");
    } else if (!plat_input_open(path)) {
        refuse(path, "the file can't be read");
    } else {
        plat_input_close();
        entries.push_back({path, stored, static_cast<uint32_t>(size)});
    }
}

// A path given: its stored name is the path itself, each separator a
// backslash, "." parts dropped; one that starts from a root or a drive, or
// climbs out with "..", is refused, as the reverse of extracting, which
// never writes outside its folder.
void add_given(const std::string& path, const std::string& pack_path, bool dos_names) {
    if (path.empty()) {
        refuse(path, "an empty name");
        return;
    }
    if (plat_path_is_absolute(path)) {
        refuse(path, "an absolute path; give it from the folder it is in");
        return;
    }
    std::string stored;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = at;
        while (end < path.size() && !plat_is_dir_separator(path[end]))
            end++;
        std::string part = path.substr(at, end - at);
        at = end + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            refuse(path, "a \"..\" in the path; give it from the folder above");
            return;
        }
        std::string cut;
        const char* why = nullptr;
        if (!stored_part(part, dos_names, &cut, &why)) {
            refuse(path, why);
            return;
        }
        stored += stored.empty() ? cut : "\\" + cut;
    }
    add_path(path, stored, pack_path, dos_names);
}

size_t number_after_nul(const std::string& key) {
    size_t n = 0;
    for (size_t k = key.size() - 10; k < key.size(); k++)
        n = n * 10 + static_cast<size_t>(key[k] - '0');
    return n;
}

// With DOS names, two files cut to one name would land on one file.
// Sorted as each stored name, a NUL (which none holds) and the entry's
// number in ten digits, one name's entries come together, in their order.
void refuse_clashes() {
    std::vector<std::string> order;
    for (size_t i = 0; i < entries.size(); i++) {
        std::string key = entries[i].stored;
        key += '\0';
        key.append(10, '0');
        for (size_t k = i, at = key.size(); k > 0; k /= 10)
            key[--at] = static_cast<char>('0' + k % 10);
        order.push_back(key);
    }
    sort_bytes(&order);
    for (size_t i = 1; i < order.size(); i++) {
        const Entry& a = entries[number_after_nul(order[i - 1])];
        const Entry& b = entries[number_after_nul(order[i])];
        if (a.stored == b.stored && a.path != b.path) {
            out_printf("\xFE Can't pack %s: %s ", display_path(b.path).c_str(),
                       display_path(a.path).c_str());
            out_printf("is stored as %s too\n", a.stored.c_str());
            refused = true;
        }
    }
}

// ---- Writing

// The bytes the format gives no meaning to are left zero.
bool put_pack_header(const std::string& comment, const std::string& packer) {
    uint8_t raw[pack_header_size] = {};
    memcpy(raw + ph_signature, pack_signature, signature_len);
    new_pack_put_le16(raw + ph_entry_count, static_cast<uint16_t>(entries.size()));
    new_pack_put_le32(raw + ph_first_entry_offset,
                      static_cast<uint32_t>(pack_header_size + comment.size()));
    // Ended by the zeros after it when shorter than the field, not a NUL of its own.
    std::copy(packer.begin(), packer.end(), raw + ph_packer_name);
    plat_swap_nibbles(raw + ph_packer_name, packer_name_len);
    if (!new_pack_put(raw, sizeof raw))
        return false;
    std::string swapped = comment;
    plat_swap_nibbles(reinterpret_cast<uint8_t*>(&swapped[0]), swapped.size());
    return new_pack_put(reinterpret_cast<const uint8_t*>(swapped.data()), swapped.size());
}

bool put_entry_header(const Entry& e) {
    EntryHeader h = {};
    memcpy(h.stored_name, e.stored.data(), e.stored.size());
    uint8_t raw[entry_header_size] = {};
    new_pack_put_le32(raw + eh_name_checksum, compute_name_checksum(h));
    new_pack_put_le32(raw + eh_data_size, e.size);
    memcpy(raw + eh_stored_name, h.stored_name, stored_name_len);
    return new_pack_put(raw, sizeof raw);
}

}  // namespace

Status make_pack(const std::vector<std::string>& args, size_t at, const MakeSettings& settings) {
    const std::string& pack_path = args[at];
    entries.clear();
    refused = false;

    std::string comment;
    if (settings.comment_from_file) {
        // Taken as the bytes a pack's comment is, code page 437 text, as
        // they are.
        comment.clear();
        bool read = plat_input_open(settings.comment_file);
        uint8_t chunk[512];  // small: the DOS maker's stack is 6 KiB
        long got = 0;
        while (read && comment.size() <= comment_limit &&
               (got = plat_input_read(chunk, sizeof chunk)) > 0)
            comment.append(reinterpret_cast<const char*>(chunk), static_cast<size_t>(got));
        plat_input_close();
        if (!read || got < 0)
            refuse(settings.comment_file, "the comment's file can't be read");
    } else if (!text_to_cp437(settings.comment, &comment)) {
        refuse_pack(pack_path, "the comment has a character that code page 437 lacks");
    }
    if (comment.size() > comment_limit)
        refuse_pack(pack_path, "a comment holds at most 50000 bytes");

    std::string packer;
    if (!text_to_cp437(settings.packer, &packer))
        refuse_pack(pack_path, "the packer's name has a character that code page 437 lacks");
    else if (packer.size() > packer_name_len)
        refuse_pack(pack_path, "a packer's name holds at most 50 bytes");

    uint64_t size = 0;
    PlatKind there = plat_kind_of(pack_path, &size);
    if (there == plat_kind_dir || there == plat_kind_other)
        refuse_pack(pack_path, "a folder or a device is there");
    else if (plat_exists(pack_path) && !settings.replace)
        refuse_pack(pack_path, "it exists; -o replaces it");

    for (size_t k = at + 1; k < args.size(); k++)
        add_given(args[k], pack_path, settings.dos_names);
    if (entries.size() > most_entries) {
        out_printf("\xFE Can't make %s: %lu files, and a pack holds at most 65535\n",
                   display_path(pack_path).c_str(), static_cast<unsigned long>(entries.size()));
        refused = true;
    }
    if (settings.dos_names)
        refuse_clashes();
    if (refused)
        return status_usage;

    if (!new_pack_begin(pack_path))
        return new_pack_write_failed(pack_path);
    if (!put_pack_header(comment, packer))
        return new_pack_write_failed(pack_path);
    for (const Entry& e : entries) {
        if (!put_entry_header(e))
            return new_pack_write_failed(pack_path);
        NewPackCopy c = new_pack_put_file(e.path, e.size);
        if (c == copy_write_failed)
            return new_pack_write_failed(pack_path);
        if (c != copy_done)
            return new_pack_copy_failed(e.path, c);
        out_printf("\xFE Packed %30s    (%lu bytes)\n", e.stored.c_str(),
                   static_cast<unsigned long>(e.size));
    }
    if (!new_pack_commit(pack_path, settings.replace))
        return new_pack_write_failed(pack_path);
    out_printf("\xFE Tolvex: %lu file(s) packed into %s\n",
               static_cast<unsigned long>(entries.size()), display_path(pack_path).c_str());
    return status_done;
}
