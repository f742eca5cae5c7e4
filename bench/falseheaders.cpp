// falseheaders FILE...
// How often the data of stored files holds, at some offset, 144 bytes that
// a scan of a damaged pack could take for an entry header: each file's
// bytes nibble-swapped as a pack stores them, every offset looked at, and
// the offsets counted that pass each rule of bench/run.sh's question in
// turn: the name's checksum holds; its name is not empty; its name has
// no control byte, DEL or 0xFF before its NUL and does not begin with a
// blank; its size fits in the bytes that follow; its size leads to the end or
// to a header whose checksum holds. What -r takes is the last line (src/pack/recover.cpp).
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

static bool name_byte(uint8_t b) { return b >= 0x20 && b != 0x7F && b != 0xFF; }

int main(int argc, char** argv) {
    unsigned long long bytes = 0;
    unsigned long long level[5] = {};
    unsigned long long files = 0;
    std::vector<uint8_t> d;
    for (int a = 1; a < argc; a++) {
        FILE* f = fopen(argv[a], "rb");
        if (f == nullptr)
            continue;
        d.clear();
        uint8_t buf[65536];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, f)) > 0)
            d.insert(d.end(), buf, buf + n);
        fclose(f);
        files++;
        for (uint8_t& b : d)
            b = static_cast<uint8_t>((b << 4) | (b >> 4));
        bytes += d.size();
        if (d.size() < 144)
            continue;
        uint32_t sum = 0;
        for (size_t i = 10; i < 138; i++)
            sum += d[i];
        for (size_t at = 0; at + 144 <= d.size(); at++) {
            if (at > 0)
                sum += d[at + 137] - d[at + 9];
            const uint8_t* p = &d[at];
            uint32_t check = p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16 |
                             static_cast<uint32_t>(p[3]) << 24;
            if (check != (sum & 0xFFFF))
                continue;
            level[0]++;
            const uint8_t* name = p + 10;
            if (name[0] == 0)
                continue;
            level[1]++;
            bool ok = name[0] != ' ';
            for (size_t i = 0; i < 128 && name[i] != 0 && ok; i++)
                ok = name_byte(name[i]);
            if (!ok)
                continue;
            level[2]++;
            uint32_t size = p[4] | p[5] << 8 | static_cast<uint32_t>(p[6]) << 16 |
                            static_cast<uint32_t>(p[7]) << 24;
            if (at + 144 + static_cast<unsigned long long>(size) > d.size())
                continue;
            level[3]++;
            // Where its size leads: the end of the data, or a header whose
            // checksum holds and whose name is not empty.
            size_t next = at + 144 + size;
            bool lands = next == d.size();
            if (!lands && next + 144 <= d.size() && d[next + 10] != 0) {
                uint32_t s2 = 0;
                for (size_t i = 10; i < 138; i++)
                    s2 += d[next + i];
                const uint8_t* q = &d[next];
                lands = static_cast<uint32_t>(q[0] | q[1] << 8) == (s2 & 0xFFFF) && q[2] == 0 && q[3] == 0;
            }
            if (!lands)
                continue;
            level[4]++;
            if (level[4] <= 5) {
                fprintf(stderr, "  taken: %s at %zu, size %lu, name '", argv[a], at,
                        static_cast<unsigned long>(size));
                for (size_t i = 0; i < 128 && name[i] != 0; i++)
                    fputc(name[i], stderr);
                fprintf(stderr, "'\n");
            }
        }
    }
    double mib = static_cast<double>(bytes) / 1048576.0;
    printf("%llu files, %.1f MiB, offsets that pass:\n", files, mib);
    const char* what[5] = {"the checksum", "  and a name not empty", "  and name bytes only",
                           "  and a size within the data", "  and a size that leads right"};
    for (int i = 0; i < 5; i++)
        printf("  %-30s %12llu  (%.3g per MiB)\n", what[i], level[i],
               static_cast<double>(level[i]) / mib);
    return 0;
}
