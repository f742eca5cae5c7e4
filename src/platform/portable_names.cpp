// Names a file can have on any system it may land on, Windows the
// strictest of them: what Windows refuses in a name or would take for
// something else is mended here, so that a stored name reaches neither
// another drive, nor a stream, nor a device. The Windows build and the web
// edition, whose files may be saved anywhere, both name files this way; the
// DOS build starts from these rules and adds its own (short_names.cpp).
// Every build has them: a pack made with DOS names is cut by them too.
#include "platform/portable_names.h"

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
// superscript one, two or three. Returns the length of the device's name,
// or 0 when the name is no device's.
static size_t device_part(const std::string& name) {
    std::string stem = name.substr(0, name.find('.'));
    size_t keep = stem.find_last_not_of(' ');
    stem.resize(keep == std::string::npos ? 0 : keep + 1);
    for (const char* d : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
        if (same_folded(stem, d))
            return stem.size();
    for (const char* d : {"COM", "LPT"}) {
        if (stem.size() < 4 || !same_folded(stem.substr(0, 3), d))
            continue;
        std::string n = stem.substr(3);
        if ((n.size() == 1 && n[0] >= '0' && n[0] <= '9') || n == "\u00B9" || n == "\u00B2" ||
            n == "\u00B3")
            return stem.size();
    }
    return 0;
}

// The characters Windows forbids in a name become "_", and trailing dots
// and blanks go, as Windows would drop them on creation. A device's name
// gets "_" after it (AUX.TXT is made as AUX_.TXT), and a name of dots and
// blanks alone, which would leave nothing ("...", ". ."), is made as "_",
// so the entry is written as a file like any other. "." and ".." stay as
// they are, refused: they name the directory itself and its parent on
// every system, so no file of the pack is meant by them. Control bytes
// never come here: they are drawn as their glyphs.
std::string portable_file_name(const std::string& utf8) {
    if (utf8 == "." || utf8 == "..")
        return utf8;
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
    if (keep == std::string::npos)
        return name.empty() ? name : "_";
    name.resize(keep + 1);
    size_t device = device_part(name);
    if (device > 0)
        name.insert(device, 1, '_');
    return name;
}
