// damage PACK
// Damages the name of every entry header of the pack in place, one bit of
// its first byte, so that no header's checksum holds: the pack a recovery
// (-r) must scan from end to end.
#include <cstdint>
#include <cstdio>

static uint32_t le32(const unsigned char* p) {
    return p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

int main(int argc, char** argv) {
    FILE* f = argc == 2 ? fopen(argv[1], "r+b") : nullptr;
    if (f == nullptr) {
        fprintf(stderr, "usage: damage PACK\n");
        return 1;
    }
    unsigned char h[148];
    if (fread(h, 1, sizeof h, f) != sizeof h)
        return 1;
    uint64_t at = le32(h + 91);
    unsigned long n = 0;
    unsigned char e[144];
    while (fseeko(f, static_cast<off_t>(at), SEEK_SET) == 0 && fread(e, 1, sizeof e, f) == sizeof e) {
        e[10] ^= 1;
        if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0 || fwrite(e, 1, sizeof e, f) != sizeof e)
            return 1;
        at += sizeof e + le32(e + 4);
        n++;
    }
    fclose(f);
    printf("%lu entry headers damaged\n", n);
    return 0;
}
