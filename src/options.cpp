#include "options.h"

#include <cstring>

#include "console/channels.h"
#include "finish.h"
#include "make_options.h"
#include "pack/json.h"
#include "pack/names.h"
#include "pack/recover.h"
#include "platform/platform.h"

Options options;

static const char usage_line[] =
    "Usage: Tolvex [-o | -n] [--hold] [-i PATTERN]... [-x PATTERN]... <MOXNAME> [DEST]\n"
    "       Tolvex -l | -t | -d | -p | --here [--json] [-i PATTERN]... [-x PATTERN]...\n"
    "              <MOXNAME>...\n";

// -c's usage and options come between these two (make_options.cpp).
static const char help_text[] =
    "\n"
    "Extracts every file stored in the pack MOXNAME into the directory DEST, or\n"
    "into the current directory, and asks before it replaces a file.\n"
    "\n"
    "  -l          list the entries: size, stored name, and the name the file\n"
    "              gets on this system where that differs; write nothing\n"
    "  -t          test the pack: read every entry through, write nothing\n"
    "  -d          extract into a directory beside the pack, named after it:\n"
    "              GAMES.MOX into GAMES, a pack with no extension into NAME.d\n"
    "  --here      extract into the directory the pack is in\n"
    "  -o          replace every file that exists, without asking\n"
    "  -n          keep every file that exists, without asking\n"
    "  -p          write the data of the entries to standard output, one after\n"
    "              the other, and nothing else: messages go to standard error\n"
    "  --json      with -l or -t: a JSON object for each pack, one a line, on\n"
    "              standard output; -t adds each entry's SHA-256\n"
    "  --exact     with -l --json: also what makes the pack again byte for byte\n"
    "              from its extracted files (-c --from)\n"
    "  -r          recover a damaged pack: pass over the damage and say where\n"
    "  -i PATTERN  only the entries that match a pattern given with -i\n"
    "  -x PATTERN  none of the entries that match it; * and ? as on DOS, capitals\n"
    "              and small letters alike, the last part of the stored name\n"
    "              unless the pattern holds \\ or /\n"
    "  --hold      at the end, say where the files went and wait for a key\n"
    "              (for desktop entries and launchers)\n"
    "\n"
    "With -l, -t, -d, -p, --here or --json every name after the options is a\n"
    "pack, done one after the other.\n";

static const char help_end[] =
    "  -h, --help  show this help\n"
    "  --version   show the version\n"
    "  --          end the options: tolvex -- -x.mox extracts the pack -x.mox\n"
    "\n"
    "Exit status: 0 done, 1 usage, 2 pack not opened, 3 pack cut short,\n"
    "5 a file not written, 6 not a pack, 7 (-t, -p) pack damaged, 8 (-r) damage\n"
    "passed over, 9 a pattern of -i chose nothing, or no entry was chosen; of\n"
    "several packs, the largest.\n";

// The end of a command line the program can't take: what is wrong, and how
// it is used, after the message.
[[noreturn]] static void usage_end() {
    out_text(usage_line, sizeof usage_line - 1);
    out_line("       Tolvex --help shows what each option does.\n");
    finish(status_usage);
}

[[noreturn]] static void unknown_option(const std::string& arg, size_t at) {
    // A letter alone where it is one; anything else as the whole argument.
    unsigned char c = static_cast<unsigned char>(arg[at]);
    std::string shown = at > 0 && c > 0x20 && c < 0x7F ? std::string("-") + arg[at] : arg;
    out_printf("\xFE Unknown option %s\n", display_path(shown).c_str());
    usage_end();
}

// An option as the messages name it after its "-": its letter, or "-here"
// for --here (H), "-json" for --json (J).
static const char* named(char c, char* letter) {
    if (c == 'H')
        return "-here";
    if (c == 'J')
        return "-json";
    letter[0] = c;
    letter[1] = '\0';
    return letter;
}

[[noreturn]] static void not_together(char a, char b) {
    char x[2];
    char y[2];
    out_printf("\xFE Options -%s and -%s can't be used together\n", named(a, x), named(b, y));
    usage_end();
}

// -l, -t, -d, -p and --here choose what the run does: one of them.
static void take_mode(char* mode, char c) {
    if (*mode != 0 && *mode != c)
        not_together(*mode, c);
    *mode = c;
}

// Whether the argument is an option: options come before the pack, and a
// lone "-" names a file. The system's own way to ask for help ("/?") is
// one too, which the look for help below takes.
static bool is_option(const std::string& a) {
    return (a.size() >= 2 && a[0] == '-') || plat_is_help_switch(a);
}

// -i and -x take a pattern: the rest of their argument, or the next one.
static bool takes_pattern(char c) { return c == 'i' || c == 'x'; }

// A pattern of -i or -x: the rest of the argument after the letter at k,
// or the next argument, which then is no option, whatever it looks like.
static void take_pattern(const std::vector<std::string>& args, size_t* i, size_t k) {
    const std::string& a = args[*i];
    char c = a[k];
    const char* option = c == 'i' ? "-i" : "-x";
    std::string pattern;
    if (k + 1 < a.size()) {
        pattern = a.substr(k + 1);
    } else if (*i + 1 < args.size()) {
        pattern = args[++*i];
    } else {
        out_printf("\xFE Option %s needs a pattern\n", option);
        usage_end();
    }
    if (pattern.empty()) {
        out_printf("\xFE Option %s needs a pattern, not an empty one\n", option);
        usage_end();
    }
    (c == 'i' ? options.include : options.exclude).push_back(display_path(pattern));
}

void read_options(const std::vector<std::string>& args, const char* banner) {
    options = Options{};
    // Looked for first, so that a usage error waits at the end too, and
    // help wins over whatever else is there.
    bool help = false;
    bool version = false;
    for (size_t i = 1; i < args.size() && args[i] != "--" && is_option(args[i]); i++) {
        const std::string& a = args[i];
        if (make_option_takes_value(a)) {
            i++;  // its value is no option, whatever it looks like
        } else if (a == "--hold") {
            plat_hold_at_exit();
        } else if (a == "--help" || a[0] != '-') {
            help = true;
        } else if (a == "--version") {
            version = true;
        } else if (a == "--json") {
            channels_messages_to_stderr();
        } else if (a[1] != '-') {
            for (size_t k = 1; k < a.size(); k++) {
                if (a[k] == 'h')
                    help = true;
                if (a[k] == 'p')
                    channels_messages_to_stderr();
                if (takes_pattern(a[k])) {
                    if (k + 1 == a.size())
                        i++;
                    break;
                }
            }
        }
    }
    if (version && !help) {
        out_printf("Tolvex %s\n", TOLVEX_VERSION);
        finish(status_done);
    }
    out_line(banner);
    if (help) {
        out_text(usage_line, sizeof usage_line - 1);
        out_text(make_usage, strlen(make_usage));
        out_text(help_text, sizeof help_text - 1);
        out_text(make_help, strlen(make_help));
        out_text(help_end, sizeof help_end - 1);
        finish(status_done);
    }
    if (args.size() < 2)
        fail(status_usage, "Usage: Tolvex <MOXNAME>\n\n");

    char mode = 0;    // l, t, d, c or H (--here)
    char answer = 0;  // o or n
    recovering = false;
    size_t make_option = 0;  // where the first option only -c takes is
    size_t i = 1;
    for (; i < args.size(); i++) {
        const std::string& a = args[i];
        if (a == "--") {
            i++;
            break;
        }
        if (!is_option(a))
            break;
        if (a[1] == '-') {
            if (a == "--hold")
                continue;
            if (a == "--here") {
                take_mode(&mode, 'H');
                continue;
            }
            if (a == "--json") {
                if (!json_listing_built()) {
                    out_printf("\xFE Option --json is not in this build: it has no room for it\n");
                    usage_end();
                }
                options.json = true;
                continue;
            }
            if (a == "--exact") {
                options.exact = true;
                continue;
            }
            if (make_option_takes_value(a) && i + 1 >= args.size()) {
                out_printf("\xFE Option %s needs a value\n", a.c_str());
                usage_end();
            }
            size_t at = i;
            if (!read_make_option(args, &i))
                unknown_option(a, 0);
            if (make_option == 0)
                make_option = at;
            continue;
        }
        for (size_t k = 1; k < a.size(); k++) {
            char c = a[k];
            if (c == 'l' || c == 't' || c == 'd' || c == 'c' || c == 'p') {
                take_mode(&mode, c);
            } else if (takes_pattern(c)) {
                take_pattern(args, &i, k);
                break;
            } else if (c == 'r') {
                recovering = true;
            } else if (c == 'o' || c == 'n') {
                if (answer != 0 && answer != c)
                    not_together(answer, c);
                answer = c;
            } else {
                unknown_option(a, k);
            }
        }
    }
    if ((mode == 'l' || mode == 't' || mode == 'p') && answer != 0)
        not_together(mode, answer);
    if (mode == 'c' && answer == 'n')
        not_together(mode, answer);
    if (mode == 'c' && recovering)
        not_together(mode, 'r');
    if (options.json && mode != 'l' && mode != 't') {
        if (mode != 0)
            not_together(mode, 'J');
        out_printf("\xFE Option --json needs -l or -t\n");
        usage_end();
    }
    // A listing of some entries could make only another pack again.
    if (options.exact && (mode != 'l' || !options.json)) {
        out_printf("\xFE Option --exact needs -l --json\n");
        usage_end();
    }
    if (options.exact && !(options.include.empty() && options.exclude.empty())) {
        out_printf("\xFE Option --exact lists every entry: not with -i or -x\n");
        usage_end();
    }
    // What remakes a pack as it is, not as a recovery reads it.
    if (options.exact && recovering) {
        out_printf("\xFE Option --exact remakes the pack as it is: not with -r\n");
        usage_end();
    }
    if (mode == 'c' && !(options.include.empty() && options.exclude.empty())) {
        out_printf("\xFE Options -i and -x choose entries of a pack that is there, not for -c\n");
        usage_end();
    }
    if (mode != 'c' && make_option != 0) {
        out_printf("\xFE Option %s is for -c\n", args[make_option].c_str());
        usage_end();
    }
    if (i >= args.size())
        usage_end();
    options.answer = answer == 'o'   ? answer_replace_all
                     : answer == 'n' ? answer_keep_all  // not with -c
                                     : answer_ask;
    options.pack_arg = i;  // -c: the files follow it
    if (mode == 'c') {
        if (i + 1 >= args.size()) {
            out_printf("\xFE Option -c needs the files to pack after the new pack's name\n");
            usage_end();
        }
        options.mode = mode_make;
        return;
    }
    // With a mode every name after the options is a pack; without one the
    // run's own form, a pack and its DEST, and whatever follows is not read.
    options.many = mode != 0;

    options.mode = mode == 'l'   ? mode_list
                   : mode == 't' ? mode_test
                   : mode == 'p' ? mode_print
                                 : mode_extract;
    options.into_folder = mode == 'd';
    options.here = mode == 'H';
}

// Where the pack's own name begins: after the last separator, or a drive's
// colon.
static size_t name_start(const std::string& pack_path) {
    size_t start = 0;
    for (size_t i = 0; i < pack_path.size(); i++)
        if (plat_is_dir_separator(pack_path[i]) || pack_path[i] == ':')
            start = i + 1;
    return start;
}

std::string folder_of(const std::string& pack_path) {
    size_t start = name_start(pack_path);
    // The stem is mended as a stored name is; one of dots and blanks alone
    // ("..mox", "...mox", ". .mox") would name the pack's own folder, its
    // parent or nothing at all.
    size_t dot = pack_path.rfind('.');
    std::string name = pack_path.substr(start);
    if (dot != std::string::npos && dot > start && dot + 1 < pack_path.size() &&
        pack_path.find_first_not_of(". ", start) < dot)
        name.resize(dot - start);
    else
        name += ".d";
    std::string folder = pack_path.substr(0, start);
    return folder += plat_file_name(name);
}

std::string folder_holding(const std::string& pack_path) {
    std::string folder = pack_path.substr(0, name_start(pack_path));
    // "C:" alone is the current directory of drive C, not its root.
    if (!folder.empty() && folder.back() == ':')
        folder += '.';
    return folder;
}

void no_folder_beside(const std::string& pack_path) {
    out_printf("\xFE Option %s needs a pack that is a file, not %s\n",
               options.here ? "--here" : "-d", display_path(pack_path).c_str());
    usage_end();
}
