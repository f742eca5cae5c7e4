// genpack PACK PLAIN_DIR COUNT SIZE
// Writes a pack of COUNT entries of SIZE bytes each, and the same files
// plain into PLAIN_DIR, for the other tools to start from. The data is
// streamed, so a 1 GiB entry needs no 1 GiB string.
//
// The pack is written whole first and the plain files after it, each in one
// stream from the same fixed buffer. Files written in turns, a piece of one
// and then a piece of the other, get their pages of memory interleaved: on
// tmpfs in this virtual machine such a file read back 15-20% slower than one
// written alone (tar's archive, made in one stream), which timed the readers
// of the pack and of the plain files, not the extraction.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "packwriter.h"

static void fail(const std::string& what) {
    fprintf(stderr, "genpack: %s: %s\n", what.c_str(), strerror(errno));
    exit(1);
}

static void put(FILE* f, const void* bytes, size_t n, const std::string& name) {
    if (fwrite(bytes, 1, n, f) != n)
        fail(name);
}

static char chunk[1 << 20];

// Data that no tool can shortcut: a cheap pseudo-random sequence, the same
// on every pass from the same start.
static void fill(uint64_t* state, size_t n) {
    uint64_t s = *state;
    for (size_t j = 0; j < n; j++) {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        chunk[j] = static_cast<char>(s >> 24);
    }
    *state = s;
}

static void swap_chunk(size_t n) {
    for (size_t j = 0; j < n; j++) {
        uint8_t b = static_cast<uint8_t>(chunk[j]);
        chunk[j] = static_cast<char>((b << 4) | (b >> 4));
    }
}

static std::string entry_name(unsigned long i) {
    char name[32];
    snprintf(name, sizeof name, "F%05lu.BIN", i);
    return name;
}

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: genpack PACK PLAIN_DIR COUNT SIZE\n");
        return 2;
    }
    const std::string pack_path = argv[1];
    const std::string plain_dir = argv[2];
    const unsigned long count = strtoul(argv[3], nullptr, 10);
    const unsigned long size = strtoul(argv[4], nullptr, 10);
    if (count == 0 || count > 65535 || size > 0xFFFFFFFFul) {
        fprintf(stderr, "genpack: COUNT must be 1..65535 and SIZE below 4 GiB\n");
        return 2;
    }
    const uint64_t seed = 0x9E3779B97F4A7C15ull;

    FILE* pack = fopen(pack_path.c_str(), "wb");
    if (pack == nullptr)
        fail(pack_path);
    std::string head = pack_header_bytes(static_cast<uint16_t>(count), 148, "genpack");
    put(pack, head.data(), head.size(), pack_path);
    uint64_t state = seed;
    for (unsigned long i = 0; i < count; i++) {
        // The header as the writer makes it for an empty entry, then the
        // real size put in; the name's checksum does not depend on it.
        std::string header = entry_bytes({entry_name(i), ""});
        put_le32(header, 4, static_cast<uint32_t>(size));
        put(pack, header.data(), header.size(), pack_path);
        for (unsigned long left = size; left > 0;) {
            size_t n = left < sizeof chunk ? left : sizeof chunk;
            fill(&state, n);
            swap_chunk(n);
            put(pack, chunk, n, pack_path);
            left -= n;
        }
    }
    if (fclose(pack) != 0)
        fail(pack_path);

    state = seed;
    for (unsigned long i = 0; i < count; i++) {
        std::string plain_path = plain_dir + "/" + entry_name(i);
        FILE* plain = fopen(plain_path.c_str(), "wb");
        if (plain == nullptr)
            fail(plain_path);
        for (unsigned long left = size; left > 0;) {
            size_t n = left < sizeof chunk ? left : sizeof chunk;
            fill(&state, n);
            put(plain, chunk, n, plain_path);
            left -= n;
        }
        if (fclose(plain) != 0)
            fail(plain_path);
    }
    return 0;
}
