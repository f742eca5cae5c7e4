// Fuzz target: the whole run of the program, from the banner to the exit
// status, on the input taken as a pack.
//
// The input: its first byte, modulo 32, is a count n of key bytes; the next
// n bytes are what is typed at the overwrite questions (standard input, as
// `yes s | tolvex PACK DEST` gives it; past them every answer is "n"); the
// rest is the pack. The first byte's top three bits choose the run: plain,
// -l, -t, -o (every answer "s"), -l --json, -t --json, -p, or -t --json
// with the key bytes as the patterns of -i and -x (their first half and
// the rest). Where the input's last byte is odd, the run is given -r as
// well, the recovery of a damaged pack. make_seeds writes inputs of this
// form.
//
// Each run extracts into a scratch directory that holds, before the run,
//   LINK      a symbolic link to ../sentinel, a file that must stay as it is
//   DANGLING  a symbolic link to ../escaped, which must never come to be
//   SELF.MOX  a hard link to the pack, which must stay intact
// and the checks after it abort on anything the program must never do:
// an exit status it has no meaning for, a file made or changed outside the
// scratch directory, anything but plain files made in it, a file that was
// there replaced when no key said "s", the pack changed, an open file left
// behind. The JSON listing must be one object on one line, valid JSON in
// valid UTF-8, the pack's status in it. The scratch directory is emptied
// between runs.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_finish.h"
#include "scratch.h"
#include "pack/entry.h"
#include "pack/extract.h"
#include "platform/platform.h"
#include "run.h"

const char* const fuzz_target_name = "fuzz_extract";

static std::string root;      // holds pack.mox and work/
static std::string work;      // must hold only dest/ and sentinel
static std::string dest;      // the scratch directory
static std::string pack_path;
static std::string sentinel;
static const char sentinel_text[] = "keep";

static bool holds_exactly(const std::string& dir, std::vector<std::string> want) {
    std::vector<std::string> have = names_in(dir);
    if (have.size() != want.size())
        return false;
    for (const std::string& n : have) {
        bool found = false;
        for (const std::string& w : want)
            found = found || n == w;
        if (!found)
            return false;
    }
    return true;
}

// A JSON value from s[*at], as the listing writes it (no blanks); false
// where it is not one.
static bool json_value(const std::string& s, size_t* at, int depth);

static bool json_string(const std::string& s, size_t* at) {
    if (*at >= s.size() || s[*at] != '"')
        return false;
    for (size_t i = *at + 1; i < s.size(); i++) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '"') {
            *at = i + 1;
            return true;
        }
        if (c < 0x20)
            return false;
        if (c == '\\') {
            i++;
            if (i >= s.size())
                return false;
            if (s[i] == 'u') {
                if (i + 4 >= s.size())
                    return false;
                for (int k = 1; k <= 4; k++)
                    if (!isxdigit(static_cast<unsigned char>(s[i + k])))
                        return false;
                i += 4;
            } else if (strchr("\"\\/bfnrt", s[i]) == nullptr) {
                return false;
            }
        } else if (c >= 0x80) {
            // One whole character of UTF-8, no overlong form or surrogate.
            size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
            if (len == 0 || c > 0xF4 || i + len > s.size())
                return false;
            unsigned char n = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && n < 0xA0) || (c == 0xED && n >= 0xA0) || (c == 0xF0 && n < 0x90) ||
                (c == 0xF4 && n >= 0x90))
                return false;
            for (size_t k = 1; k < len; k++)
                if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                    return false;
            i += len - 1;
        }
    }
    return false;
}

static bool json_value(const std::string& s, size_t* at, int depth) {
    if (*at >= s.size() || depth > 8)
        return false;
    char c = s[*at];
    if (c == '"')
        return json_string(s, at);
    if (c == '{' || c == '[') {
        char end = c == '{' ? '}' : ']';
        ++*at;
        if (*at < s.size() && s[*at] == end) {
            ++*at;
            return true;
        }
        for (;;) {
            if (c == '{' && (!json_string(s, at) || *at >= s.size() || s[(*at)++] != ':'))
                return false;
            if (!json_value(s, at, depth + 1) || *at >= s.size())
                return false;
            char next = s[(*at)++];
            if (next == end)
                return true;
            if (next != ',')
                return false;
        }
    }
    for (const char* word : {"true", "false", "null"})
        if (s.compare(*at, strlen(word), word) == 0) {
            *at += strlen(word);
            return true;
        }
    size_t digits = *at;
    while (digits < s.size() && isdigit(static_cast<unsigned char>(s[digits])))
        digits++;
    if (digits == *at || (s[*at] == '0' && digits > *at + 1))
        return false;
    *at = digits;
    return true;
}

// Empties the scratch directory; the program makes nothing but files there.
static void empty_dest() {
    for (const std::string& n : names_in(dest)) {
        std::string p = dest + "/" + n;
        struct stat st;
        if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            fail("a directory was made", p);
        if (unlink(p.c_str()) != 0)
            fail("cannot remove", p);
    }
}

static void remove_all() {
    if (root.empty())
        return;
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "fuzz_extract: could not remove %s\n", root.c_str());
}

// The keys as standard input, ending after them.
static void keys_as_input(const uint8_t* keys, size_t n) {
    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0)
        fail("pipe failed");
    if (n > 0 && write(p[1], keys, n) != static_cast<ssize_t>(n))
        fail("cannot write the keys");
    close(p[1]);
    if (dup2(p[0], 0) < 0)
        fail("dup2 failed");
    close(p[0]);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The program's own text goes to standard output: not wanted here, and
    // slow on a terminal. Reports still reach standard error.
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || dup2(null, 1) < 0)
        fail("cannot silence standard output");
    close(null);
    // Nor progress lines on the controlling terminal: give it up, unless
    // this process leads the session (that would hang up its other users).
    if (getsid(0) != getpid()) {
        int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (tty >= 0) {
            ioctl(tty, TIOCNOTTY);
            close(tty);
        }
    }

    const char* tmp = getenv("TMPDIR");
    std::string tmpl = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tolvex-fuzz-XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr)
        fail("mkdtemp failed", tmpl);
    root = tmpl;
    atexit(remove_all);
    work = root + "/work";
    put(root + "/stdout", nullptr, 0);  // -p's and the listing's, each run
    dest = work + "/dest";
    pack_path = root + "/pack.mox";
    sentinel = work + "/sentinel";
    if (mkdir(work.c_str(), 0755) != 0 || mkdir(dest.c_str(), 0755) != 0)
        fail("cannot make the scratch directories", root);
    put(sentinel, reinterpret_cast<const uint8_t*>(sentinel_text), strlen(sentinel_text));
    return 0;
}

static bool is_link_to(const std::string& path, const char* target) {
    char buf[256];
    ssize_t n = readlink(path.c_str(), buf, sizeof buf);
    return n >= 0 && std::string(buf, static_cast<size_t>(n)) == target;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    size_t nkeys = 0;
    const uint8_t* keys = data;
    if (size > 0) {
        nkeys = data[0] % 32;
        keys = data + 1;
        if (nkeys > size - 1)
            nkeys = size - 1;
    }
    const uint8_t* pack = keys + nkeys;
    size_t pack_size = size - static_cast<size_t>(pack - data);
    int mode = size > 0 ? (data[0] >> 5) & 7 : 0;
    bool json = mode == 4 || mode == 5 || mode == 7;
    bool yes_typed = mode == 3;
    for (size_t i = 0; i < nkeys && mode < 4; i++)
        yes_typed = yes_typed || keys[i] == 's' || keys[i] == 'S';

    put(pack_path, pack, pack_size);
    struct stat pack_st;
    if (stat(pack_path.c_str(), &pack_st) != 0)
        fail("cannot stat the pack");
    std::string link_path = dest + "/LINK";
    std::string dangling = dest + "/DANGLING";
    std::string self = dest + "/SELF.MOX";
    if (symlink("../sentinel", link_path.c_str()) != 0 ||
        symlink("../escaped", dangling.c_str()) != 0 ||
        link(pack_path.c_str(), self.c_str()) != 0)
        fail("cannot lay out the scratch directory");
    keys_as_input(keys, nkeys);
    // -p and the JSON listing write to standard output: kept in a file
    // here, to be read back.
    std::string listing = root + "/stdout";
    int saved_out = -1;
    if (mode >= 4) {
        saved_out = dup(1);
        int out = open(listing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (saved_out < 0 || out < 0 || dup2(out, 1) < 0)
            fail("cannot catch standard output");
        close(out);
    }
    int free_fd = first_free_fd();

    // The run's globals start as at program start.
    pack_ended_early = false;
    entries_rejected = 0;
    dest_dir.clear();
    dest_shown.clear();

    std::string arg_pack = pack_path;
    std::string arg_dest = dest;
    char prog[] = "tolvex";
    char option[3] = {'-', "?ltoltpt"[mode], '\0'};
    char json_option[] = "--json";
    char include[] = "-i";
    char exclude[] = "-x";
    std::string pattern_in(reinterpret_cast<const char*>(keys), nkeys / 2);
    std::string pattern_out(reinterpret_cast<const char*>(keys) + nkeys / 2, nkeys - nkeys / 2);
    pattern_in.resize(strlen(pattern_in.c_str()));
    pattern_out.resize(strlen(pattern_out.c_str()));
    pattern_in += "*";  // never empty, which would be a usage error
    pattern_out += "?";
    char* plain[] = {prog, &arg_pack[0], &arg_dest[0], nullptr};
    char* read_only[] = {prog, option, &arg_pack[0], nullptr};
    char* answered[] = {prog, option, &arg_pack[0], &arg_dest[0], nullptr};
    char* listed[] = {prog, option, json_option, &arg_pack[0], nullptr};
    char* chosen[] = {prog,    option,          json_option,      include,
                      &pattern_in[0], exclude, &pattern_out[0], &arg_pack[0], nullptr};
    char** argv = mode == 0 ? plain : mode == 3 ? answered : mode == 7 ? chosen
                  : json ? listed : read_only;
    // -r after the program's name, before the others.
    bool recover = size > 0 && (data[size - 1] & 1) != 0;
    char recover_option[] = "-r";
    std::vector<char*> with_r = {prog, recover_option};
    for (char** a = argv + 1; *a != nullptr; a++)
        with_r.push_back(*a);
    with_r.push_back(nullptr);
    if (recover)
        argv = with_r.data();
    int argc = 0;
    while (argv[argc] != nullptr)
        argc++;
    int status = -1;
    try {
        run_main(argc, argv);
    } catch (const Finished& f) {
        status = f.status;
    }
    if (saved_out >= 0 && dup2(saved_out, 1) < 0)
        fail("cannot give standard output back");

    // 7, a damaged pack, is the test's and -p's alone; 9, nothing chosen,
    // the patterns'.
    bool tests = mode == 2 || mode == 5 || mode == 6 || mode == 7;
    // 8, damage passed over, is -r's.
    if (status != 0 && status != 3 && status != 5 && status != 6 && !(status == 7 && tests) &&
        !(status == 9 && mode == 7) && !(status == 8 && recover))
        fail("unexpected exit status", std::to_string(status));
    if (json) {
        std::string out = slurp(listing);
        size_t at = 0;
        if (!json_value(out, &at, 0) || out.compare(at, std::string::npos, "\n") != 0)
            fail("the listing is not one line of JSON", out);
        // (9 is the run's; the pack's own status is any of the others)
        std::string member = status == 9 ? "\"status\":" : "\"status\":" + std::to_string(status) + ",";
        if (out[0] != '{' || out.find(member) == std::string::npos)
            fail("the listing lacks the pack's status", out);
        // -r's ranges passed over come just before "chosen".
        size_t ranges = out.rfind(",\"damaged\":[");
        if (recover && (ranges == std::string::npos ||
                        out.find("]],\"chosen\":", ranges) == std::string::npos) &&
            out.find(",\"damaged\":[],\"chosen\":") == std::string::npos)
            fail("the listing lacks the ranges passed over before \"chosen\"", out);
    }
    if (plat_output_open() || first_free_fd() != free_fd)
        fail("a file was left open");
    if (saved_out >= 0)
        close(saved_out);
    if (!holds_exactly(root, {"pack.mox", "work", "stdout"}) || !holds_exactly(work, {"dest", "sentinel"}))
        fail("something was made outside the scratch directory");
    if (slurp(sentinel) != sentinel_text)
        fail("a file outside the scratch directory was written");
    std::string after = slurp(pack_path);
    if (after.size() != pack_size || (pack_size > 0 && memcmp(after.data(), pack, pack_size) != 0))
        fail("the pack was changed");
    struct stat st;
    if (lstat(self.c_str(), &st) != 0 || st.st_ino != pack_st.st_ino)
        fail("the pack's other name was replaced");
    if (!yes_typed && (!is_link_to(link_path, "../sentinel") || !is_link_to(dangling, "../escaped")))
        fail("a file was replaced without a yes");
    // A list or a test writes nothing.
    if (mode == 1 || mode == 2 || mode >= 4) {
        std::vector<std::string> laid = names_in(dest);
        std::sort(laid.begin(), laid.end());
        if (laid != std::vector<std::string>{"DANGLING", "LINK", "SELF.MOX"})
            fail("a list or a test made a file");
    }
    for (const std::string& n : names_in(dest)) {
        std::string p = dest + "/" + n;
        if (lstat(p.c_str(), &st) != 0)
            fail("cannot stat", p);
        bool laid = (n == "LINK" || n == "DANGLING") && S_ISLNK(st.st_mode);
        if (!laid && !S_ISREG(st.st_mode))
            fail("something other than a file was made", p);
    }
    empty_dest();
    return 0;
}
