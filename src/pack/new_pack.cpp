#include "pack/new_pack.h"

#include <algorithm>
#include <cstring>

#include "console/channels.h"
#include "pack/names.h"
#include "pack/stream.h"
#include "platform/platform.h"

// The block is the pack stream's room, which a run that makes a pack
// reads no pack into: no second buffer of its size, which the DOS build's
// heap could not hold.
static uint8_t* block;
static size_t pending;

static bool flush_block() {
    size_t n = pending;
    pending = 0;
    return plat_new_pack_write(block, n) == n;
}

bool new_pack_begin(const std::string& pack_path) {
    uintptr_t at = reinterpret_cast<uintptr_t>(pack_stream.room);
    block = pack_stream.room + (plat_large_page - at % plat_large_page) % plat_large_page;
    pending = 0;
    return plat_new_pack_begin(pack_path);
}

bool new_pack_put(const uint8_t* p, size_t n) {
    while (n > 0) {
        if (pending == pack_buffer_size && !flush_block())
            return false;
        size_t take = std::min(n, pack_buffer_size - pending);
        memcpy(block + pending, p, take);
        pending += take;
        p += take;
        n -= take;
    }
    return true;
}

NewPackCopy new_pack_put_file(const std::string& path, uint32_t size) {
    if (!plat_input_open(path))
        return copy_read_failed;
    uint32_t left = size;
    NewPackCopy result = copy_done;
    while (left > 0 && result == copy_done) {
        if (pending == pack_buffer_size && !flush_block()) {
            result = copy_write_failed;
            break;
        }
        size_t room = std::min<size_t>(left, pack_buffer_size - pending);
        long got = plat_input_read(block + pending, room);
        if (got <= 0) {
            result = got < 0 ? copy_read_failed : copy_changed;
            break;
        }
        plat_swap_nibbles(block + pending, static_cast<size_t>(got));
        pending += static_cast<size_t>(got);
        left -= static_cast<uint32_t>(got);
    }
    // A file that grew since it was looked at would not be what the pack
    // holds of it.
    uint8_t more;
    if (result == copy_done && plat_input_read(&more, 1) != 0)
        result = copy_changed;
    plat_input_close();
    return result;
}

bool new_pack_commit(const std::string& pack_path, bool replace) {
    return flush_block() && plat_new_pack_commit(pack_path, replace);
}

Status new_pack_write_failed(const std::string& pack_path) {
    plat_new_pack_discard();
    out_printf("\xFE Error writing file '%s'\n", display_path(pack_path).c_str());
    return status_not_written;
}

Status new_pack_copy_failed(const std::string& path, NewPackCopy c) {
    plat_new_pack_discard();
    out_printf("\xFE %s %s\n", c == copy_changed ? "Changed while packed:" : "Unable to read",
               display_path(path).c_str());
    return status_not_written;
}

void new_pack_put_le16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void new_pack_put_le32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; i++)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}
