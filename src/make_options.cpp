// The options of -c, which makes a pack: they come before its name, as
// every option comes before the pack's.
#include "make_options.h"

#include "console/channels.h"
#include "pack/make.h"
#include "pack/remake.h"

const char make_usage[] =
    "       Tolvex -c [-o] [--comment TEXT | --comment-file FILE] [--packer NAME]\n"
    "              [--dos-names] <NEWMOX> FILE...\n"
    "       Tolvex -c [-o] --from LISTING <NEWMOX> DIR\n";

const char make_help[] =
    "  -c          make the pack NEWMOX of the files, in the order given, each\n"
    "              stored under its path (folders: their files, in name order);\n"
    "              with -o it replaces a pack that is there\n"
    "  --comment TEXT       the new pack's comment\n"
    "  --comment-file FILE  the comment: the file's bytes, code page 437 text\n"
    "  --packer NAME        the packer's name stored (Tolvex " TOLVEX_MAJOR ".x)\n"
    "  --dos-names          stored names cut to DOS's 8.3, in capitals\n"
    "  --from LISTING       make again the pack of a listing of -l --json --exact\n"
    "                       from the files extracted into DIR\n";

static MakeSettings settings;
static bool packer_given;
static bool comment_given;
static bool from_given;
static std::string from;  // the listing of --from

bool make_option_takes_value(const std::string& a) {
    return a == "--comment" || a == "--comment-file" || a == "--packer" || a == "--from";
}

bool read_make_option(const std::vector<std::string>& args, size_t* i) {
    MakeSettings* s = &settings;
    const std::string& a = args[*i];
    if (a == "--dos-names") {
        s->dos_names = true;
    } else if (a == "--packer") {
        s->packer = args[++*i];
        packer_given = true;
    } else if (a == "--from") {
        from = args[++*i];
        from_given = true;
    } else if (a == "--comment" || a == "--comment-file") {
        comment_given = true;
        s->comment_from_file = a == "--comment-file";
        (s->comment_from_file ? s->comment_file : s->comment) = args[++*i];
    } else {
        return false;
    }
    return true;
}

Status run_make(const std::vector<std::string>& args, size_t at, bool replace) {
    settings.replace = replace;
    // The listing says all that the pack holds: nothing else is given.
    if (from_given) {
        const char* other = comment_given   ? "--comment"
                            : packer_given  ? "--packer"
                            : settings.dos_names ? "--dos-names"
                                                 : nullptr;
        if (other != nullptr) {
            out_printf("\xFE Options --from and %s can't be used together\n", other);
            return status_usage;
        }
        if (from.empty() || args.size() != at + 2) {
            out_printf("\xFE Option --from takes a listing, and one folder after the new pack's name\n");
            return status_usage;
        }
        return remake_pack(args[at], from, args[at + 1], replace);
    }
    // The major version alone: the same files make the same pack with
    // every release of it.
    if (!packer_given)
        settings.packer = "Tolvex " TOLVEX_MAJOR ".x";
    return make_pack(args, at, settings);
}
