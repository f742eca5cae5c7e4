// The packs a wildcard names under Node.js on Windows, whose shells hand *
// and ? to the program as typed; elsewhere the shell has expanded them. Node
// lists the folder, and the names are matched here as Windows matches a
// long name: * any run of characters, ? any one, the letters A-Z in either
// case (the others as they are), and *.* any name at all. Node sees no
// short 8.3 alias and no hidden attribute: neither is looked at.
#include "platform/node/node.h"
#include "platform/platform.h"

#include <algorithm>

static bool same_letter(char a, char b) {
    if (a >= 'a' && a <= 'z')
        a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z')
        b = static_cast<char>(b - 'a' + 'A');
    return a == b;
}

// Where the UTF-8 character after the one at i begins.
static size_t next_char(const std::string& s, size_t i) {
    i++;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80)
        i++;
    return i;
}

// Whether the name matches the pattern: each * tried at every length,
// going back to the last one where the rest does not follow; ? is one
// character, however many bytes.
static bool matches(const std::string& pattern, const std::string& name) {
    if (pattern == "*.*")
        return true;
    size_t p = 0, n = 0, star = std::string::npos, from = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            from = n;
        } else if (p < pattern.size() && pattern[p] == '?') {
            p++;
            n = next_char(name, n);
        } else if (p < pattern.size() && same_letter(pattern[p], name[n])) {
            p++;
            n++;
        } else if (star != std::string::npos) {
            p = star + 1;
            from = next_char(name, from);
            n = from;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        p++;
    return p == pattern.size();
}

// Folders are left out; the packs come in the byte order of their names'
// UTF-8, each after the operand's folder part as typed.
std::vector<std::string> plat_pack_operands(const std::string& operand) {
    size_t at = operand.find_last_of(node_on_windows() ? "\\/:" : "/");
    size_t start = at == std::string::npos ? 0 : at + 1;
    if (!node_on_windows() || operand.find_first_of("*?", start) == std::string::npos)
        return {operand};
    std::string folder = operand.substr(0, start);
    std::string pattern = operand.substr(start);
    std::vector<std::string> names;
    std::vector<std::string> packs;
    if (!plat_dir_names(folder.empty() ? "." : folder, &names))
        return packs;
    for (const std::string& name : names) {
        uint64_t size = 0;
        if (matches(pattern, name) && plat_kind_of(folder + name, &size) == plat_kind_file)
            packs.push_back(folder + name);
    }
    std::sort(packs.begin(), packs.end());
    return packs;
}
