/*
 * Lays out a pack in memory: header, comment, then each entry's header and data. Numbers go low
 * byte first; comment, packer name and data are nibble-swapped, stored names are not. The put
 * functions overwrite in place, so the string must already be long enough.
 */
#include "packwriter.h"

std::string nibble_swapped(const std::string& s) {
    std::string out(s);
    for (char& c : out) {
        unsigned char b = static_cast<unsigned char>(c);
        // 0x41 becomes 0x14, and a second swap restores it.
        c = static_cast<char>(static_cast<unsigned char>((b << 4) | (b >> 4)));
    }
    return out;
}

void put_le16(std::string& s, size_t at, uint16_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>(v >> 8);
}

void put_le32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; i++)
        s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

std::string pack_header_bytes(uint16_t entry_count, uint32_t first_entry_offset,
                              const std::string& packer_name) {
    std::string h(148, '\0');
    h.replace(2, 5, "--0--");
    put_le16(h, 89, entry_count);
    put_le32(h, 91, first_entry_offset);
    // Replacing as many bytes as are inserted, at most 50, keeps the header at 148.
    h.replace(95, packer_name.size() < 50 ? packer_name.size() : 50,
              nibble_swapped(packer_name.substr(0, 50)));
    return h;
}

std::string entry_bytes(const PackEntry& e) {
    std::string h(144, '\0');
    size_t n = e.stored_name.size() < 128 ? e.stored_name.size() : 128;
    h.replace(10, n, e.stored_name.substr(0, n));
    uint32_t sum = 0;
    // Sums the whole 128-byte name field, zero padding included, so the name must be in place
    // first. The total is at most 128 * 255 = 32640.
    for (size_t i = 10; i < 138; i++)
        sum += static_cast<unsigned char>(h[i]);
    put_le32(h, 0, sum & 0xFFFF);
    put_le32(h, 4, static_cast<uint32_t>(e.data.size()));
    return h + nibble_swapped(e.data);
}

std::string make_pack(const std::string& comment, const std::string& packer_name,
                      const std::vector<PackEntry>& entries) {
    // A 10-byte comment puts the first entry at 158.
    std::string p = pack_header_bytes(static_cast<uint16_t>(entries.size()),
                                      static_cast<uint32_t>(148 + comment.size()), packer_name);
    p += nibble_swapped(comment);
    for (const PackEntry& e : entries)
        p += entry_bytes(e);
    return p;
}
