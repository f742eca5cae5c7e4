// mkpack OUT [-c COMMENT_FILE] [-p PACKER] STORED_NAME=FILE ...
// Writes a pack of the given files, each under its stored name. A comment
// longer than the format holds is refused: no reader could use the pack.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "packwriter.h"

// Binary mode keeps the bytes as they are on platforms that translate line ends. An empty file
// succeeds and leaves the string empty.
static bool slurp(const char* path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        (void)fprintf(stderr, "usage: mkpack OUT [-c COMMENT_FILE] [-p PACKER] NAME=FILE ...\n");
        return 2;
    }
    std::string comment;
    std::string packer = "mkpack";
    std::vector<PackEntry> entries;
    for (int i = 2; i < argc; i++) {
        // An option given last, with no value after it, fails this test and ends at the NAME=FILE
        // error below.
        if (strcmp(argv[i], "-c") == 0 && i + 1 < argc) {
            if (!slurp(argv[++i], &comment)) {
                perror(argv[i]);
                return 1;
            }
            // Exactly 50000 bytes pass, 50001 are refused.
            if (comment.size() > pack_comment_limit) {
                (void)fprintf(stderr,
                              "mkpack: %s: a comment holds at most %zu bytes, this one %zu\n",
                              argv[i], pack_comment_limit, comment.size());
                return 1;
            }
        } else if (strcmp(argv[i], "-p") == 0 && i + 1 < argc) {
            packer = argv[++i];
        } else {
            // The first equals sign splits the argument, so A=b=c stores the file b=c under the
            // name A.
            const char* eq = strchr(argv[i], '=');
            if (eq == nullptr) {
                (void)fprintf(stderr, "mkpack: %s: expected NAME=FILE\n", argv[i]);
                return 2;
            }
            PackEntry e;
            e.stored_name.assign(argv[i], static_cast<size_t>(eq - argv[i]));
            if (!slurp(eq + 1, &e.data)) {
                perror(eq + 1);
                return 1;
            }
            entries.push_back(e);
        }
    }
    // The pack is complete in memory before OUT is opened, so a bad argument or an input that
    // can't be opened leaves an existing OUT as it was.
    std::string pack = make_pack(comment, packer, entries);
    FILE* f = fopen(argv[1], "wb");
    // fclose is checked too, since buffered bytes may be written only then and fail there.
    if (f == nullptr || fwrite(pack.data(), 1, pack.size(), f) != pack.size() || fclose(f) != 0) {
        perror(argv[1]);
        return 1;
    }
    return 0;
}
