// tolvex-mount PACK DIR: the pack's files as a read-only folder, over FUSE.
#include <climits>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "mount/folder.h"
#include "pack/index.h"
#include "pack/names.h"
#include "pack/stream.h"
#include "platform/platform.h"
#include "platform/posix/pack_at.h"

static const char usage_text[] =
    "Usage: tolvex-mount [-f] PACK DIR\n"
    "Shows the files of the pack PACK as a read-only folder at DIR, until\n"
    "fusermount3 -u DIR unmounts it.\n"
    "  -f          stay in the foreground\n"
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "\n"
    "Exit status: 0 unmounted, 1 usage or not mounted, 2 pack not opened,\n"
    "6 not a pack.\n";

// A line of the run's own words, code page 437 text: where standard output
// is redirected, the bytes the run writes there, CR LF and all; in UTF-8 on
// a terminal.
static void say(const std::string& line) {
    std::string text = isatty(1) ? file_name_of(line) + "\n" : line + "\r\n";
    (void)fwrite(text.data(), 1, text.size(), stdout);
    (void)fflush(stdout);
}

int main(int argc, char** argv) {
    std::vector<std::string> args = plat_start(argc, argv);
    bool foreground = false;
    std::vector<std::string> names;
    bool options_end = false;
    for (size_t i = 1; i < args.size(); i++) {
        const std::string& a = args[i];
        if (options_end || a.size() < 2 || a[0] != '-') {
            names.push_back(a);
        } else if (a == "--") {
            options_end = true;
        } else if (a == "-f") {
            foreground = true;
        } else if (a == "-h" || a == "--help") {
            (void)fputs(usage_text, stdout);
            return 0;
        } else if (a == "--version") {
            (void)puts("tolvex-mount " TOLVEX_VERSION);
            return 0;
        } else {
            (void)fprintf(stderr, "tolvex-mount: unknown option %s\n", a.c_str());
            names.clear();
            break;
        }
    }
    if (names.size() != 2) {
        (void)fputs(usage_text, stderr);
        return 1;
    }
    const std::string& pack_path = names[0];

    // Only a file can be read at any offset: a pipe or a device is refused
    // as a pack that can't be opened.
    // A FIFO is not opened at all: its open would wait for a writer.
    struct stat st;
    bool fifo = stat(pack_path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    if (fifo || !pack_open(&pack_stream, pack_path) || !posix_pack_is_file()) {
        say("\xFE Unable to open '" + display_path(pack_path) + "'");
        say("");
        return 2;
    }
    if (read_pack_index(&pack_stream, &pack_index, NAME_MAX) == index_not_a_pack) {
        say("\xFE Unknown pack format");
        say("");
        return 6;
    }
    if (pack_index.beyond_limit)
        (void)fprintf(stderr, "tolvex-mount: the pack holds more than %zu files; the first %zu are shown\n",
                index_entry_limit, index_entry_limit);
    // The pack stays open: every read of the folder is a read of it.
    return serve_folder(names[1], pack_path, foreground);
}
