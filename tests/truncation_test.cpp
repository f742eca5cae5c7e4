// A pack of a comment and three entries cut at every byte offset: each cut
// ends with the exit status and the messages its place calls for, writes
// nothing outside the destination, and extracts every entry whose bytes
// are all there byte-exact and the one cut short as far as it arrived.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "packwriter.h"
#include "support.h"

namespace {

const std::string comment = "Sweep\ncomment\n";
const std::string packer = "SWEEP";

std::vector<PackEntry> sweep_entries() {
    std::string bin;
    for (int i = 0; i < 40; i++)
        bin += static_cast<char>(i * 37 + 11);
    return {{"A.TXT", "first entry\n"}, {"DOCS\\EMPTY", ""}, {"C.BIN", bin}};
}

const std::vector<PackEntry> entries = sweep_entries();
const std::vector<std::string> base_names = {"A.TXT", "EMPTY", "C.BIN"};
const std::string pack = make_pack(comment, packer, entries);

// Where the pack's parts lie.
// The signature's closing NUL, cut off, reads as the zero it should be.
constexpr size_t signature_known = 7;
constexpr size_t entry_count_end = 91;   // its high byte is 0: whole after the first
constexpr size_t first_offset_end = 95;  // the offset fits in its first byte
constexpr size_t packer_at = 95;
constexpr size_t comment_at = 148;

std::string crlf(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

struct Expected {
    int status;
    std::string out;
    std::vector<std::pair<std::string, std::string>> files;  // base name, content
};

// What the program must do with the first `cut` bytes of the pack.
Expected expected_for(size_t cut, const std::string& dest) {
    if (cut < signature_known)
        return {6, banner_text + "\xFE Unknown pack format\r\n\r\n", {}};

    Expected e{0, banner_text, {}};
    // Fields of the header that were cut off read as zero.
    unsigned count = cut > entry_count_end - 2 ? 3 : 0;
    bool offset_known = cut > first_offset_end - 4;
    if (offset_known && cut > comment_at)
        e.out += crlf(comment.substr(0, std::min(cut, comment_at + comment.size()) - comment_at));
    size_t packer_shown = cut > packer_at ? std::min(cut - packer_at, packer.size()) : 0;
    e.out += "\xFE File packed by " + packer.substr(0, packer_shown) + "\r\n";
    e.out += "\xFE Extracting to " + dest + "/\r\n";

    // With the offset cut off, entries would start at 148: past the cut.
    size_t at = comment_at + comment.size();
    unsigned processed = 0;
    for (size_t i = 0; i < entries.size() && offset_known; i++) {
        if (cut < at + 144)
            break;
        processed++;
        const std::string& data = entries[i].data;
        size_t present = std::min(cut - (at + 144), data.size());
        e.files.push_back({base_names[i], data.substr(0, present)});
        if (present < data.size()) {
            e.status = 3;
            e.out += "\xFE Unexpected end of pack: " + dest + "/" + base_names[i] + " has " +
                     std::to_string(present) + " of " + std::to_string(data.size()) +
                     " bytes\r\n";
            break;
        }
        at += 144 + data.size();
    }
    if (processed == count)
        e.out += "\xFE Tolvex: " + std::to_string(processed) + " file(s) processed.\r\n";
    else
        e.out += "\xFE Tolvex: " + std::to_string(processed) + " of " + std::to_string(count) +
                 " file(s) processed.\r\n";
    return e;
}

// The sweep in shards, so that the test runner can run them side by side.
constexpr int shards = 8;

class TruncationSweep : public ::testing::TestWithParam<int> {};

TEST_P(TruncationSweep, EveryCutEndsAsItsPlaceCallsFor) {
    ASSERT_EQ(pack.size(), 148 + comment.size() + 3 * 144 + 12 + 0 + 40);
    std::string dir = scratch_dir();
    std::string dest = dir + "/out";
    std::string path = dir + "/cut.mox";
    for (size_t cut = static_cast<size_t>(GetParam()); cut <= pack.size(); cut += shards) {
        ASSERT_EQ(mkdir(dest.c_str(), 0755), 0);
        write_file(path, pack.substr(0, cut));
        RunResult r = run_tolvex({path, dest});
        Expected e = expected_for(cut, dest);
        EXPECT_EQ(r.status, e.status) << "cut at " << cut;
        EXPECT_EQ(r.out, e.out) << "cut at " << cut;
        EXPECT_EQ(r.err, "") << "cut at " << cut;
        EXPECT_EQ(list_dir(dir), (std::vector<std::string>{"cut.mox", "out"})) << "cut at " << cut;
        std::vector<std::string> want;
        for (const auto& f : e.files) {
            want.push_back(f.first);
            EXPECT_EQ(read_file(dest + "/" + f.first), f.second) << f.first << ", cut at " << cut;
        }
        std::sort(want.begin(), want.end());
        EXPECT_EQ(list_dir(dest), want) << "cut at " << cut;
        for (const std::string& n : list_dir(dest))
            unlink((dest + "/" + n).c_str());
        rmdir(dest.c_str());
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, TruncationSweep, ::testing::Range(0, shards));

}  // namespace
