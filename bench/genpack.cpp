// genpack PACK PLAIN_DIR COUNT SIZE
// Writes a pack of COUNT entries of SIZE bytes each, and the same files
// plain into PLAIN_DIR, for the other tools to start from. The data is
// streamed, so a 1 GiB entry needs no 1 GiB string.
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

static void put(FILE* f, const std::string& bytes, const std::string& name) {
    if (fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        fail(name);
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

    FILE* pack = fopen(pack_path.c_str(), "wb");
    if (pack == nullptr)
        fail(pack_path);
    put(pack, pack_header_bytes(static_cast<uint16_t>(count), 148, "genpack"), pack_path);

    // Data that no tool can shortcut: a cheap pseudo-random sequence.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    std::string chunk(1 << 20, '\0');
    for (unsigned long i = 0; i < count; i++) {
        char name[32];
        snprintf(name, sizeof name, "F%05lu.BIN", i);
        // The header as the writer makes it for an empty entry, then the
        // real size put in; the name's checksum does not depend on it.
        std::string header = entry_bytes({name, ""});
        put_le32(header, 4, static_cast<uint32_t>(size));
        put(pack, header, pack_path);

        std::string plain_path = plain_dir + "/" + name;
        FILE* plain = fopen(plain_path.c_str(), "wb");
        if (plain == nullptr)
            fail(plain_path);
        unsigned long left = size;
        while (left > 0) {
            size_t n = left < chunk.size() ? left : chunk.size();
            for (size_t j = 0; j < n; j++) {
                state ^= state << 13;
                state ^= state >> 7;
                state ^= state << 17;
                chunk[j] = static_cast<char>(state >> 24);
            }
            std::string part = chunk.substr(0, n);
            put(plain, part, plain_path);
            put(pack, nibble_swapped(part), pack_path);
            left -= n;
        }
        if (fclose(plain) != 0)
            fail(plain_path);
    }
    if (fclose(pack) != 0)
        fail(pack_path);
    return 0;
}
