// The pack is made again in two passes, as -c makes one: first the listing
// is read whole and every file it names looked at, and whatever is wrong
// is said; then the bytes go out through new_pack.cpp, the data kept in
// the listing read from it a second time, forward.
#include "pack/remake.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "console/channels.h"
#include "pack/format.h"
#include "pack/listing_reader.h"
#include "pack/names.h"
#include "pack/new_pack.h"
#include "pack/sha256.h"
#include "platform/platform.h"

namespace {

Listing listing;
std::vector<std::string> paths;   // each entry's file in dir, "" for data kept
std::vector<uint32_t> sizes;      // and its size now
bool refused;

void refuse(const std::string& pack_path, const std::string& why) {
    out_printf("\xFE Can't make %s: %s\n", display_path(pack_path).c_str(),
               display_path(why).c_str());
    refused = true;
}

// A name from the listing, as a name from outside: one of a file in dir,
// never a path, never one that leads out of it: a name as this system's
// rules make one, which they leave as it is.
const char* unusable(const std::string& name) {
    if (!plat_name_usable(name))
        return "no name of a file";
    if (plat_path_is_absolute(name))
        return "an absolute path";
    for (char c : name)
        if (plat_is_dir_separator(c) || c == '/' || c == '\\')
            return "a path, not a file's name";
    if (plat_file_name(name) != name)
        return "no name this system gives a file";
    return nullptr;
}

std::string entry_named(size_t i) {
    EntryHeader h;
    decode_entry_header(listing.entries[i].header, &h);
    return "entry " + std::to_string(i + 1) + " (" + file_name_of(stored_name_text(h)) + ")";
}

// A file's name as a key: capitals and small letters alike, as some
// systems' folders take them.
std::string folded(const std::string& name) {
    std::string key = name;
    for (char& c : key)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Whether the file's data has the listed SHA-256.
bool has_digest(const std::string& path, const uint8_t want[32]) {
    static uint8_t chunk[65536];
    if (!plat_input_open(path))
        return false;
    Sha256 sum;
    sha256_begin(&sum);
    long got;
    while ((got = plat_input_read(chunk, sizeof chunk)) > 0)
        sha256_add(&sum, chunk, static_cast<size_t>(got));
    plat_input_close();
    char hex[65];
    sha256_end(&sum, hex);
    static const char digits[] = "0123456789abcdef";
    for (size_t i = 0; i < 32; i++)
        if (hex[2 * i] != digits[want[i] >> 4] || hex[2 * i + 1] != digits[want[i] & 15])
            return false;
    return got == 0;
}

void look_at_files(const std::string& pack_path, const std::string& dir) {
    std::string base = dir;
    if (!plat_is_dir_separator(base.back()))
        base += plat_dir_separator();
    std::vector<std::pair<std::string, size_t>> taken;
    // The files of entries whose data the listing keeps: the entry the
    // folder's file is of must be the first of those of its name, as a run
    // with -n leaves it, which its SHA-256 tells.
    std::set<std::string> kept_files;
    for (const ListedEntry& e : listing.entries)
        if (e.has_data && e.has_file)
            kept_files.insert(folded(e.file));
    for (size_t i = 0; i < listing.entries.size(); i++) {
        const ListedEntry& e = listing.entries[i];
        paths.emplace_back();
        sizes.push_back(0);
        if (e.has_data)
            continue;
        if (!e.has_file) {
            refuse(pack_path, entry_named(i) + ": no file of it, and no data in the listing");
            continue;
        }
        if (const char* why = unusable(e.file)) {
            refuse(pack_path, entry_named(i) + ": its \"file\" is " + why);
            continue;
        }
        std::string path = base + e.file;
        uint64_t size = 0;
        PlatKind kind = plat_kind_of(path, &size);
        if (plat_is_link(path))
            refuse(pack_path, path + " is a link, which could lead out of " + dir);
        else if (kind == plat_kind_missing)
            refuse(pack_path, path + " is not there");
        else if (kind != plat_kind_file)
            refuse(pack_path, path + " is no file");
        else if (size > 0xFFFFFFFFu)
            refuse(pack_path, path + ": a pack holds files of less than 4 GiB");
        else if (kept_files.count(folded(e.file)) > 0 &&
                 (!e.has_sha256 || !has_digest(path, e.sha256)))
            refuse(pack_path, path + " is not the data of " + entry_named(i) +
                                  ", the first of the entries of its name; extract them with -n");
        paths.back() = path;
        sizes.back() = static_cast<uint32_t>(size);
        taken.emplace_back(folded(e.file), i);
    }
    // One file can't be the data of two entries: the folder holds one of
    // them, which the listing can't tell.
    std::sort(taken.begin(), taken.end());
    for (size_t k = 1; k < taken.size(); k++)
        if (taken[k].first == taken[k - 1].first)
            refuse(pack_path, entry_named(taken[k - 1].second) + " and " +
                                  entry_named(taken[k].second) + " are both the file " +
                                  listing.entries[taken[k].second].file);
}

// The sizes of what the listing keeps agree with the header it keeps: a
// pack as the listing says, or a listing that says nothing.
void check_shape(const std::string& pack_path) {
    if (listing.header_size < ph_signature + signature_len ||
        memcmp(listing.header + ph_signature, pack_signature, signature_len) != 0) {
        refuse(pack_path, "the listing's pack header is not a pack's");
        return;
    }
    bool rest = !listing.comment.empty() || !listing.entries.empty() || !listing.tail.empty();
    if (listing.header_size < pack_header_size) {
        if (rest)
            refuse(pack_path, "the listing's pack header is cut short, yet more follows it");
        return;
    }
    PackHeader h;
    decode_pack_header(listing.header, &h);
    size_t want = comment_length(h);
    if (listing.comment.size() > want ||
        (listing.comment.size() < want && (!listing.entries.empty() || !listing.tail.empty())))
        refuse(pack_path, "the listing's comment is not as long as its pack header says");
}

// The data the listing keeps, read from it again; copy_changed where it
// is not what it was, copy_write_failed where the pack takes no more.
NewPackCopy put_kept_data(const ListedEntry& e) {
    uint8_t chunk[2048];
    uint64_t left = e.data_size;
    uint64_t at = e.data_at;
    while (left > 0) {
        size_t n = left < sizeof chunk ? static_cast<size_t>(left) : sizeof chunk;
        if (!listing_hex_at(at, chunk, n))
            return copy_changed;
        plat_swap_nibbles(chunk, n);
        if (!new_pack_put(chunk, n))
            return copy_write_failed;
        at += 2 * n;
        left -= n;
    }
    return copy_done;
}

}  // namespace

Status remake_pack(const std::string& pack_path, const std::string& listing_path,
                   const std::string& dir, bool replace) {
    refused = false;
    paths.clear();
    sizes.clear();
    const char* why = nullptr;
    uint64_t at = 0;
    if (!read_listing(listing_path, &listing, &why, &at)) {
        out_printf("\xFE Can't make %s: the listing %s: %s (at byte %lu)\n",
                   display_path(pack_path).c_str(), display_path(listing_path).c_str(), why,
                   static_cast<unsigned long>(at));
        return status_usage;
    }
    check_shape(pack_path);
    uint64_t size = 0;
    PlatKind there = plat_kind_of(pack_path, &size);
    if (there == plat_kind_dir || there == plat_kind_other)
        refuse(pack_path, "a folder or a device is there");
    else if (plat_exists(pack_path) && !replace)
        refuse(pack_path, "it exists; -o replaces it");
    if (dir.empty() || plat_kind_of(dir, &size) != plat_kind_dir)
        refuse(pack_path, dir + " is no folder");
    else
        look_at_files(pack_path, dir);
    if (refused)
        return status_usage;

    if (!new_pack_begin(pack_path))
        return new_pack_write_failed(pack_path);
    std::string comment = listing.comment;
    plat_swap_nibbles(reinterpret_cast<uint8_t*>(&comment[0]), comment.size());
    if (!new_pack_put(listing.header, listing.header_size) ||
        !new_pack_put(reinterpret_cast<const uint8_t*>(comment.data()), comment.size()))
        return new_pack_write_failed(pack_path);
    bool kept_open = false;
    for (size_t i = 0; i < listing.entries.size(); i++) {
        ListedEntry& e = listing.entries[i];
        // A changed file's entry gets its new size; nothing else changes.
        // The file of an entry the pack ended inside holds what was there,
        // and as long as it does, the entry is left as cut as it was.
        if (!e.has_data && !(e.cut && sizes[i] == e.held))
            new_pack_put_le32(e.header + eh_data_size, sizes[i]);
        if (!new_pack_put(e.header, entry_header_size))
            return new_pack_write_failed(pack_path);
        EntryHeader h;
        decode_entry_header(e.header, &h);
        std::string stored = stored_name_text(h);
        if (e.has_data) {
            if (!kept_open && !listing_reopen(listing_path))
                return new_pack_copy_failed(listing_path, copy_read_failed);
            kept_open = true;
            NewPackCopy c = put_kept_data(e);
            if (c != copy_done)
                listing_close();
            if (c == copy_write_failed)
                return new_pack_write_failed(pack_path);
            if (c != copy_done)
                return new_pack_copy_failed(listing_path, c);
            out_printf("\xFE Kept   %30s    (%lu bytes)\n", stored.c_str(),
                       static_cast<unsigned long>(e.data_size));
            continue;
        }
        NewPackCopy c = new_pack_put_file(paths[i], sizes[i]);
        if (c == copy_write_failed)
            return new_pack_write_failed(pack_path);
        if (c != copy_done)
            return new_pack_copy_failed(paths[i], c);
        out_printf("\xFE Packed %30s    (%lu bytes)\n", stored.c_str(),
                   static_cast<unsigned long>(sizes[i]));
    }
    if (kept_open)
        listing_close();
    if (!new_pack_put(reinterpret_cast<const uint8_t*>(listing.tail.data()), listing.tail.size()) ||
        !new_pack_commit(pack_path, replace))
        return new_pack_write_failed(pack_path);
    out_printf("\xFE Tolvex: %lu file(s) packed into %s\n",
               static_cast<unsigned long>(listing.entries.size()),
               display_path(pack_path).c_str());
    return status_done;
}
