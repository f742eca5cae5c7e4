// Fuzz target: `tolvex -c -o --from LISTING NEW.MOX DIR`, the whole run, on
// the input taken as the listing. DIR holds two files and LINK, a symbolic
// link to ../sentinel, which no listing may have read into a pack nor
// written; the checks after each run abort on an exit status the run has
// no meaning for, anything made or changed but NEW.MOX, a temporary file
// left behind, an open file left behind, and a pack made that is not one.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "fuzz_finish.h"
#include "scratch.h"
#include "run.h"

const char* const fuzz_target_name = "fuzz_listing";

static std::string root;  // holds listing.json, new.mox, files/ and sentinel
static const char sentinel_text[] = "keep";

static void remove_all() {
    if (root.empty())
        return;
    std::string cmd = "rm -rf '" + root + "'";
    if (system(cmd.c_str()) != 0)
        fprintf(stderr, "fuzz_listing: could not remove %s\n", root.c_str());
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0 || dup2(null, 1) < 0 || dup2(null, 0) < 0)
        fail("cannot silence standard output");
    close(null);
    const char* tmp = getenv("TMPDIR");
    std::string tmpl =
        std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/tolvex-fuzz-XXXXXX";
    if (mkdtemp(&tmpl[0]) == nullptr)
        fail("mkdtemp failed", tmpl);
    root = tmpl;
    atexit(remove_all);
    std::string files = root + "/files";
    if (mkdir(files.c_str(), 0755) != 0)
        fail("cannot make the scratch directories", root);
    put(root + "/sentinel", sentinel_text, strlen(sentinel_text));
    put(files + "/A.TXT", "alpha", 5);
    put(files + "/B.TXT", "beta", 4);
    if (symlink("../sentinel", (files + "/LINK").c_str()) != 0)
        fail("cannot lay out the scratch directory");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string listing = root + "/listing.json";
    std::string pack = root + "/new.mox";
    std::string files = root + "/files";
    put(listing, data, size);
    int free_fd = first_free_fd();
    std::string arg_listing = listing;
    std::string arg_pack = pack;
    std::string arg_files = files;
    char prog[] = "tolvex";
    char c[] = "-co";
    char from[] = "--from";
    char* argv[] = {prog, c, from, &arg_listing[0], &arg_pack[0], &arg_files[0], nullptr};
    int status = -1;
    try {
        run_main(6, argv);
    } catch (const Finished& f) {
        status = f.status;
    }
    if (status != 0 && status != 1 && status != 5)
        fail("unexpected exit status", std::to_string(status));
    if (first_free_fd() != free_fd)
        fail("a file was left open");
    for (const std::string& n : names_in(root))
        if (n != "listing.json" && n != "files" && n != "sentinel" && (n != "new.mox" || status != 0))
            fail("something was made beside the pack", n);
    std::vector<std::string> in_files = names_in(files);
    if (in_files.size() != 3 || slurp(files + "/A.TXT") != "alpha" ||
        slurp(files + "/B.TXT") != "beta" || slurp(root + "/sentinel") != sentinel_text)
        fail("a file the pack is made of was changed");
    if (slurp(listing) != std::string(reinterpret_cast<const char*>(data), size))
        fail("the listing was changed");
    if (status == 0) {
        std::string made = slurp(pack);
        if (made.size() < 8 || memcmp(made.data() + 2, "--0--", 6) != 0)
            fail("what was made is not a pack");
    }
    unlink(pack.c_str());
    return 0;
}
