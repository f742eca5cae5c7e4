// File names on Windows: what the system refuses in a name or would take
// for something else is mended or refused here, so that a stored name
// reaches neither another drive, nor a stream, nor a device.
#include "platform/platform.h"

char plat_dir_separator() { return '\\'; }

bool plat_is_dir_separator(char c) { return c == '\\' || c == '/'; }

// A colon would name a drive ("C:README.TXT") or a file's stream.
const char* plat_name_separators() { return "\\/:"; }

// The characters Windows forbids in a name become "_", and trailing dots
// and blanks go, as Windows would drop them on creation. Control bytes
// never come here: they are drawn as their glyphs.
std::string plat_file_name(const std::string& utf8) {
    std::string name = utf8;
    for (char& c : name) {
        switch (c) {
        case '"': case '*': case '<': case '>': case '?': case '|':
            c = '_';
            break;
        default:
            break;
        }
    }
    size_t keep = name.find_last_not_of(". ");
    name.resize(keep == std::string::npos ? 0 : keep + 1);
    return name;
}

static char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

static bool same_folded(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; i++)
        if (fold(a[i]) != b[i])
            return false;
    return i == a.size() && b[i] == '\0';
}

// The devices every directory holds: the name up to its first dot, blanks
// before the dot ignored, whatever the case. COM and LPT take a digit or a
// superscript one, two or three.
static bool names_a_device(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    size_t keep = stem.find_last_not_of(' ');
    stem.resize(keep == std::string::npos ? 0 : keep + 1);
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (same_folded(stem, d))
            return true;
    for (const char* d : {"COM", "LPT"}) {
        if (stem.size() < 4 || !same_folded(stem.substr(0, 3), d))
            continue;
        std::string n = stem.substr(3);
        if ((n.size() == 1 && n[0] >= '0' && n[0] <= '9') || n == "\u00B9" || n == "\u00B2" ||
            n == "\u00B3")
            return true;
    }
    return false;
}

bool plat_name_usable(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && !names_a_device(name);
}
