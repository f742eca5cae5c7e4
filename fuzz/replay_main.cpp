// Runs the fuzz target once on each file named, or on each file in each
// directory named: the seed corpus and the kept regressions, without
// libFuzzer, so any compiler and any sanitizer build can replay them.
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

static bool replay(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    std::string bytes = s.str();
    in.close();  // no file of the replay's open while the target runs
    fprintf(stderr, "replay: %s (%zu bytes)\n", path.c_str(), bytes.size());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    size_t done = 0;
    for (int i = 1; i < argc; i++) {
        std::vector<std::string> files;
        struct stat st;
        if (stat(argv[i], &st) == 0 && S_ISDIR(st.st_mode)) {
            if (DIR* d = opendir(argv[i])) {
                while (struct dirent* e = readdir(d))
                    if (e->d_name[0] != '.')
                        files.push_back(std::string(argv[i]) + "/" + e->d_name);
                closedir(d);
            }
        } else {
            files.push_back(argv[i]);
        }
        for (const std::string& f : files) {
            if (!replay(f)) {
                fprintf(stderr, "replay: cannot read %s\n", f.c_str());
                return 1;
            }
            done++;
        }
    }
    fprintf(stderr, "replay: %zu inputs, no fault\n", done);
    return done > 0 ? 0 : 1;
}
