#include "pack/stream.h"

#include <cerrno>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

PackStream pack_stream;

void pack_attach(PackStream* s, int fd) {
    s->open = true;
    s->fd = fd;
    s->start = 0;
    s->end = 0;
}

void pack_close(PackStream* s) {
    if (s->open)
        close(s->fd);
    s->open = false;
    s->fd = -1;
    s->start = 0;
    s->end = 0;
}

// Refills the empty buffer; false at the end of the pack or on a failed read.
static bool refill(PackStream* s) {
    s->start = 0;
    s->end = 0;
    for (;;) {
        ssize_t r = read(s->fd, s->buffer, sizeof s->buffer);
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        s->end = static_cast<size_t>(r);
        return true;
    }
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

void pack_skip(PackStream* s, uint32_t n) {
    size_t have = s->end - s->start;
    if (n <= have) {
        s->start += n;
        return;
    }
    off_t beyond = static_cast<off_t>(n - have);
    s->start = s->end;
    if (lseek(s->fd, beyond, SEEK_CUR) >= 0)
        return;
    size_t left = static_cast<size_t>(beyond);
    while (left > 0) {
        size_t got;
        pack_next(s, left, &got);
        if (got == 0)
            return;
        left -= got;
    }
}
