// DOS's own name rules, on top of those of any system a file may land on.
// The DOS build creates its files by them, and every build cuts the stored
// names of a pack made with DOS names by them.
#include "platform/short_names.h"

#include <cstring>

#include "platform/portable_names.h"

// Besides Windows's, DOS refuses control bytes and + , ; = [ ] in a name,
// and a blank, which DOS's own commands could not name, becomes "_" too.
// The name is then cut as DOS would cut it silently, so that the question
// and the messages are about the file that is made: at most 8 bytes before
// the first dot and 3 after it, where a further dot can't stand.
std::string short_name(const std::string& name) {
    std::string mended = portable_file_name(name);
    // The directory itself and its parent stay what they are, refused.
    if (mended == "." || mended == "..")
        return mended;
    for (char& c : mended)
        if (static_cast<unsigned char>(c) < 0x20 || strchr("+,;=[] ", c) != nullptr)
            c = '_';
    size_t dot = mended.find('.');
    std::string stem = mended.substr(0, dot).substr(0, 8);
    std::string ext = dot == std::string::npos ? "" : mended.substr(dot + 1);
    for (char& c : ext)
        if (c == '.')
            c = '_';
    ext.resize(ext.size() < 3 ? ext.size() : 3);
    if (stem.empty() && !mended.empty())
        stem = "_";
    // DOS's clock device, which Windows no longer has.
    std::string folded = stem;
    for (char& c : folded)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    if (folded == "CLOCK$")
        stem += '_';
    return ext.empty() ? stem : stem + "." + ext;
}
