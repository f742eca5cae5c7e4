// The options of -c, which makes a pack: they come before its name, as
// every option comes before the pack's.
#include "make_options.h"

#include "pack/make.h"

const char make_usage[] =
    "       Tolvex -c [-o] [--comment TEXT | --comment-file FILE] [--packer NAME]\n"
    "              [--dos-names] <NEWMOX> FILE...\n";

const char make_help[] =
    "  -c          make the pack NEWMOX of the files, in the order given, each\n"
    "              stored under its path (folders: their files, in name order);\n"
    "              with -o it replaces a pack that is there\n"
    "  --comment TEXT       the new pack's comment\n"
    "  --comment-file FILE  the comment: the file's bytes, code page 437 text\n"
    "  --packer NAME        the packer's name stored (Tolvex " TOLVEX_MAJOR ".x)\n"
    "  --dos-names          stored names cut to DOS's 8.3, in capitals\n";

static MakeSettings settings;
static bool packer_given;

bool make_option_takes_value(const std::string& a) {
    return a == "--comment" || a == "--comment-file" || a == "--packer";
}

bool read_make_option(const std::vector<std::string>& args, size_t* i) {
    MakeSettings* s = &settings;
    const std::string& a = args[*i];
    if (a == "--dos-names") {
        s->dos_names = true;
    } else if (a == "--packer") {
        s->packer = args[++*i];
        packer_given = true;
    } else if (a == "--comment" || a == "--comment-file") {
        s->comment_from_file = a == "--comment-file";
        (s->comment_from_file ? s->comment_file : s->comment) = args[++*i];
    } else {
        return false;
    }
    return true;
}

Status run_make(const std::vector<std::string>& args, size_t at, bool replace) {
    settings.replace = replace;
    // The major version alone: the same files make the same pack with
    // every release of it.
    if (!packer_given)
        settings.packer = "Tolvex " TOLVEX_MAJOR ".x";
    return make_pack(args, at, settings);
}
