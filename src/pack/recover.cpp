#include "pack/recover.h"

#include <cstring>
#include <type_traits>

#include "console/channels.h"
#include "console/decimal.h"
#include "pack/entry.h"
#include "pack/format.h"
#include "platform/platform.h"

bool recovering;
bool recovered_damage;
uint64_t damaged[damaged_kept][2];
size_t damaged_count;
bool recover_cut;

// Offsets in the pack as the recovery counts them: 32 bits where the read
// buffer is small, DOS's, whose files end below 4 GiB and whose 16-bit code
// takes twice the room for each operation on 64 bits; 64 elsewhere.
using Offset = std::conditional<(pack_buffer_size < 65536), uint32_t, uint64_t>::type;

static Offset pack_end;  // the pack's size, 0 where it is not known

// How the data now read is looked through: not at all (its size led to a
// header or to the end), for any header that the recovery takes, or only
// for one that begins a chain of them ending where the pack ends.
enum DataScan { scan_none, scan_any, scan_chain };
static DataScan data_scan;

// ---- Which headers are taken

static uint16_t name_sum(const uint8_t* raw) {
    uint16_t sum = 0;
    for (size_t i = 0; i < stored_name_len; i++)
        sum = static_cast<uint16_t>(sum + raw[eh_stored_name + i]);
    return sum;
}

// Where the plain reading expects a header: its checksum holds and its
// name is not empty (144 zero bytes have a checksum that holds).
static bool header_sound(const uint8_t* raw) {
    return raw[eh_stored_name] != 0 && get_le32(raw + eh_name_checksum) == name_sum(raw);
}

// A name byte a packer stores: none of the control bytes, DEL or 0xFF.
static bool name_byte(uint8_t b) { return b >= 0x20 && b != 0x7F && b != 0xFF; }

// Found by a scan, anywhere: also a name that a packer could have stored,
// its bytes up to the NUL (or all 128) name bytes, the first not a blank.
bool header_plausible(const uint8_t* raw) {
    const uint8_t* name = raw + eh_stored_name;
    if (!header_sound(raw) || name[0] == ' ')
        return false;
    for (size_t i = 0; i < stored_name_len && name[i] != 0; i++)
        if (!name_byte(name[i]))
            return false;
    return true;
}

// The cheap first test of an offset, which almost every offset of any
// data fails: the checksum's upper half zero, the name's first byte a name
// byte (not the NUL of zero-filled runs).
static bool may_hold_header(const uint8_t* p) {
    return (p[eh_name_checksum + 2] | p[eh_name_checksum + 3]) == 0 &&
           p[eh_stored_name] > 0x20;
}

// The same test of quick_span offsets at once, written so that compilers
// make it a few vector instructions a step: a scan of data with no header
// in it runs at about the speed of reading it. Its first half, the zero
// bytes alone, is about twice as fast as the whole (some 20 against 10
// GB/s on the benchmark's machine) and leaves almost every span of most
// data; the second leaves those of data of zeros.
constexpr size_t quick_span = 256;
static bool any_may_hold_header(const uint8_t* p) {
    const uint8_t* high = p + eh_name_checksum + 2;
    uint8_t least = 0xFF;
    for (size_t k = 0; k < quick_span; k++) {
        uint8_t v = static_cast<uint8_t>(high[k] | high[k + 1]);
        least = v < least ? v : least;
    }
    if (least != 0)
        return false;
    least = 0xFF;
    for (size_t k = 0; k < quick_span; k++) {
        uint8_t v = static_cast<uint8_t>(high[k] | high[k + 1] | (p[k + eh_stored_name] <= 0x20));
        least = v < least ? v : least;
    }
    return least == 0;
}

enum Landing { lands_right, lands_unknown, lands_past_end, lands_in_tail, lands_wrong };

// Where a size leads: the end of the pack, or a sound header, is right.
static Landing landing(PackStream* pack, Offset next) {
    if (pack_end != 0) {
        if (next == pack_end)
            return lands_right;
        if (next > pack_end)
            return lands_past_end;
        if (pack_end - next < entry_header_size)
            return lands_in_tail;
    }
    // A pack that can't seek is looked at only as far as the buffer holds;
    // its end is where it is found.
    uint8_t raw[entry_header_size];
    long got = pack_peek_at(pack, next, raw, sizeof raw);
    if (got != static_cast<long>(sizeof raw))
        return got == 0 && pack_end == 0 ? lands_right : lands_unknown;
    return header_sound(raw) ? lands_right : lands_wrong;
}

static Offset next_after(Offset at, const uint8_t* raw) {
    return at + entry_header_size + get_le32(raw + eh_data_size);
}

// Whether the headers from the one at `at` lead one to the next and end
// where the pack ends, exactly. Only where the pack's size is known.
static bool chain_ends_at_end(PackStream* pack, Offset at, const uint8_t* raw) {
    Offset next = next_after(at, raw);
    for (;;) {
        if (next == pack_end)
            return true;
        if (next > pack_end || pack_end - next < entry_header_size)
            return false;
        uint8_t h[entry_header_size];
        if (pack_peek_at(pack, next, h, sizeof h) != static_cast<long>(sizeof h) ||
            !header_plausible(h))
            return false;
        next = next_after(next, h);
    }
}

// Whether a scan takes the header at `at`: plausible, its data within the
// pack, and its size leading right (to a sound header, to the end or into
// the last bytes of the pack), which no offset of the data of 12 GiB of
// files did (bench/falseheaders.cpp); in a chain scan the first of a chain
// to the end. Where that can't be looked at (a pipe, beyond the buffer)
// the header is not taken: an entry lost is better than one made up.
static bool scan_takes(PackStream* pack, const uint8_t* raw, Offset at, DataScan scan) {
    if (!header_plausible(raw))
        return false;
    if (scan == scan_chain)
        return chain_ends_at_end(pack, at, raw);
    Offset next = next_after(at, raw);
    Landing l = landing(pack, next);
    return l == lands_right || l == lands_in_tail;
}

// How many of the next bytes, no more than limit, come before the first
// offset that holds a header the scan takes (*found then set), as far as
// the buffer holds a header's bytes behind each; 0 only at such a header
// or at the end of the pack. Nothing is taken from the stream.
static size_t clear_run(PackStream* pack, size_t limit, DataScan scan, bool* found) {
    *found = false;
    if (!pack_fill(pack, entry_header_size)) {
        size_t have = pack->end - pack->start;
        return have < limit ? have : limit;
    }
    size_t offsets = pack->end - pack->start - entry_header_size + 1;
    if (offsets > limit)
        offsets = limit;
    // A look at where a size leads may read on into the buffer (a pipe),
    // moving what it holds to its start: p is found again after each.
    const uint8_t* p = pack->buffer + pack->start;
    Offset at = pack_position(pack);
    size_t i = 0;
    while (i < offsets) {
        if (offsets - i >= quick_span && !any_may_hold_header(p + i)) {
            i += quick_span;
            continue;
        }
        size_t stop = offsets - i >= quick_span ? i + quick_span : offsets;
        for (; i < stop; i++)
            if (may_hold_header(p + i)) {
                bool takes = scan_takes(pack, p + i, at + i, scan);
                p = pack->buffer + pack->start;
                if (takes) {
                    *found = true;
                    return i;
                }
            }
    }
    return offsets;
}

// ---- What was passed over

static void passed_over(Offset from, Offset to) {
    if (to < from)
        return;
    recovered_damage = true;
    char a[decimal_max + 1];
    char b[decimal_max + 1];
    a[put_decimal(from, a)] = '\0';
    b[put_decimal(to, b)] = '\0';
    out_printf("\xFE Damaged: bytes %s to %s passed over\n", a, b);
    if (damaged_count < damaged_kept)
        damaged[damaged_count++][0] = from;
    damaged[damaged_count - 1][1] = to;
}

// Moves the stream to the next header a scan takes; false, at the end of
// the pack, where none comes.
static bool scan_to_header(PackStream* pack) {
    for (;;) {
        bool found;
        size_t clear = clear_run(pack, ~static_cast<size_t>(0), scan_any, &found);
        pack->start += clear;
        if (found || clear == 0)
            return found;
    }
}

// ---- The reading

void recover_begin() {
    pack_end = plat_pack_size();
    recovered_damage = false;
    damaged_count = 0;
    recover_cut = false;
    data_scan = scan_none;
}

static DataScan scan_for(Landing l) {
    return l == lands_past_end || l == lands_wrong ? scan_any
           : l == lands_in_tail                    ? scan_chain
                                                   : scan_none;
}

bool recover_pack_header(PackStream* pack) {
    Offset next = pack_header_size + comment_length(pack_header);
    if (pack_header.first_entry_offset >= pack_header_size &&
        landing(pack, next) == lands_right) {
        passed_over(ph_signature, ph_signature + signature_len - 1);
        return true;
    }
    // From the pack's first byte, which the buffer still holds unless a
    // pipe gave fewer than the header's bytes at a time; else from behind
    // them.
    if (pack->read_to == pack->end)
        pack->start = 0;
    Offset from = pack_position(pack);
    if (!scan_to_header(pack))
        return false;
    passed_over(from, pack_position(pack) - 1);
    pack_header = PackHeader{};
    return true;
}

void recover_comment(PackStream* pack, uint32_t length) {
    recover_cut = false;
    data_scan = scan_for(landing(pack, pack_position(pack) + length));
}

bool recover_entry_header(PackStream* pack) {
    recover_cut = false;
    data_scan = scan_none;
    for (;;) {
        if (!pack_fill(pack, entry_header_size))
            return false;  // the end, or the last bytes of one (a transfer's padding)
        const uint8_t* p = pack->buffer + pack->start;
        Offset at = pack_position(pack);
        if (header_sound(p))
            break;
        // A damaged header whose size still leads right is passed over
        // with its data; any other, byte by byte to the next header.
        uint32_t size = get_le32(p + eh_data_size);
        if (landing(pack, at + entry_header_size + size) == lands_right) {
            pack->start += entry_header_size;
            pack_skip(pack, size);
        } else {
            pack->start++;
            scan_to_header(pack);
        }
        passed_over(at, pack_position(pack) - 1);
    }
    entry_offset = pack_position(pack);
    pack_read(pack, entry_header_raw, sizeof entry_header_raw);
    decode_entry_header(entry_header_raw, &entry_header);
    data_scan = scan_for(landing(pack, next_after(entry_offset, entry_header_raw)));
    return true;
}

uint8_t* recover_data(PackStream* pack, size_t n, size_t* got) {
    if (!recovering || data_scan == scan_none)
        return pack_next(pack, n, got);
    bool found;
    size_t clear = clear_run(pack, n, data_scan, &found);
    if (clear == 0) {
        *got = 0;
        recover_cut = found;
        return pack->buffer;
    }
    return pack_next(pack, clear, got);
}

uint32_t recover_skip(PackStream* pack, uint32_t n) {
    if (!recovering || data_scan == scan_none)
        return pack_skip(pack, n);
    uint32_t done = 0;
    while (done < n) {
        size_t got;
        recover_data(pack, n - done, &got);
        if (got == 0)
            break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

void report_cut(const char* shown, uint32_t got, uint32_t size) {
    recovered_damage = true;
    out_printf("\xFE Damaged: %s ends at %lu of its %lu bytes, where an entry begins\n", shown,
               static_cast<unsigned long>(got), static_cast<unsigned long>(size));
}
