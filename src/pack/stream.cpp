#include "pack/stream.h"

#include <cstring>

#include "platform/platform.h"

PackStream pack_stream;

bool pack_open(PackStream* s, const std::string& path) {
    s->start = 0;
    s->end = 0;
    s->read_to = 0;
    uintptr_t at = reinterpret_cast<uintptr_t>(s->room);
    s->buffer = s->room + (plat_large_page - at % plat_large_page) % plat_large_page;
    s->open = plat_pack_open(path);
    // A smaller pack would touch a few pages of the buffer, not all of it.
    if (s->open && plat_pack_size() >= pack_buffer_size)
        plat_large_pages(s->buffer, pack_buffer_size);
    return s->open;
}

void pack_close(PackStream* s) {
    if (s->open)
        plat_pack_close();
    s->open = false;
    s->start = 0;
    s->end = 0;
}

// Refills the empty buffer; false at the end of the pack or on a failed read.
static bool refill(PackStream* s) {
    s->start = 0;
    s->end = 0;
    long r = plat_pack_read(s->buffer, pack_buffer_size);
    if (r <= 0)
        return false;
    s->end = static_cast<size_t>(r);
    s->read_to += static_cast<uint64_t>(r);
    return true;
}

uint8_t* pack_next(PackStream* s, size_t n, size_t* got) {
    if (s->start == s->end && !refill(s)) {
        *got = 0;
        return s->buffer;
    }
    size_t have = s->end - s->start;
    *got = n < have ? n : have;
    uint8_t* p = s->buffer + s->start;
    s->start += *got;
    return p;
}

size_t pack_read(PackStream* s, uint8_t* to, size_t n) {
    size_t done = 0;
    while (done < n) {
        size_t got;
        uint8_t* p = pack_next(s, n - done, &got);
        if (got == 0)
            break;
        memcpy(to + done, p, got);
        done += got;
    }
    return done;
}

uint32_t pack_skip(PackStream* s, uint32_t n) {
    size_t have = s->end - s->start;
    if (n <= have) {
        s->start += n;
        return n;
    }
    uint32_t beyond = n - static_cast<uint32_t>(have);
    s->start = s->end;
    uint64_t from = s->read_to;
    if (plat_pack_seek(beyond)) {
        s->read_to += beyond;
        uint64_t size = plat_pack_size();
        if (size == 0 || s->read_to <= size)
            return n;
        return static_cast<uint32_t>(have + (from < size ? size - from : 0));
    }
    size_t left = static_cast<size_t>(beyond);
    while (left > 0) {
        size_t got;
        pack_next(s, left, &got);
        if (got == 0)
            break;
        left -= got;
    }
    return n - static_cast<uint32_t>(left);
}

bool pack_fill(PackStream* s, size_t n) {
    if (s->end - s->start >= n)
        return true;
    memmove(s->buffer, s->buffer + s->start, s->end - s->start);
    s->end -= s->start;
    s->start = 0;
    while (s->end < n) {
        long r = plat_pack_read(s->buffer + s->end, pack_buffer_size - s->end);
        if (r <= 0)
            return false;
        s->end += static_cast<size_t>(r);
        s->read_to += static_cast<uint64_t>(r);
    }
    return true;
}

long pack_peek_at(PackStream* s, uint64_t at, uint8_t* to, size_t n) {
    uint64_t from = pack_position(s);
    bool near = at >= from && at + n - from <= pack_buffer_size;
    if (!near || at + n > s->read_to) {
        // A file gives all that is asked in one read, but where it ends.
        if (plat_pack_seek_to(at)) {
            long got = plat_pack_read(to, n);
            return plat_pack_seek_to(s->read_to) ? got : -1;
        }
        // A pipe: read on into the buffer.
        if (!near)
            return -1;
        pack_fill(s, static_cast<size_t>(at + n - from));
        if (at > s->read_to)
            return -1;
    }
    size_t have = static_cast<size_t>(s->read_to - at);
    have = have < n ? have : n;
    memcpy(to, s->buffer + s->start + (at - from), have);
    return static_cast<long>(have);
}
