// The packs a wildcard names on DOS, whose COMMAND.COM hands * and ? to the
// program as typed: DOS's own search, find first (4Eh) and find next (4Fh),
// with DOS's rules for the pattern (8.3, upper case, nothing after a * in
// the name or the extension counted).
#include <cstring>
#include <utility>

#include "platform/platform.h"
#include "platform/dos/dos.h"

// The disk transfer area that the search fills: DOS's own state, the
// attributes of what it found, its time, date and size, and its name, upper
// case and NUL-ended. Ours, not the default one at 80h, which is the
// command tail.
static uint8_t found[43];
constexpr size_t found_attributes = 0x15;
constexpr size_t found_name = 0x1E;
constexpr uint8_t dos_attr_dir_or_label = 0x18;

static bool find(uint16_t fn, const char* pattern) {
    DosRegs r = {};
    r.ax = fn;
    r.cx = 0;  // files alone: no folders, no hidden or system files, as DIR shows them
    r.dx = near_address(pattern);
    dos_call(&r);
    return !r.carry;
}

// Where the name begins: after the operand's last \, / or drive colon.
static size_t name_start(const std::string& operand) {
    size_t start = operand.size();
    while (start > 0 && operand[start - 1] != '\\' && operand[start - 1] != '/' &&
           operand[start - 1] != ':')
        start--;
    return start;
}

// DOS gives the names in the order of the folder's entries; they come here
// in the byte order of their names (upper case, as DOS gives them). Sorted
// by insertion: a folder's packs are few, and the program small.
std::vector<std::string> plat_pack_operands(const std::string& operand) {
    size_t start = name_start(operand);
    bool wild = false;
    for (size_t i = start; i < operand.size(); i++)
        wild = wild || operand[i] == '*' || operand[i] == '?';
    std::vector<std::string> packs;
    if (!wild) {
        packs.push_back(operand);
        return packs;
    }
    DosRegs r = {};
    r.ax = dos_fn_set_dta;
    r.dx = near_address(found);
    dos_call(&r);
    for (bool more = find(dos_fn_find_first, operand.c_str()); more;
         more = find(dos_fn_find_next, nullptr)) {
        if ((found[found_attributes] & dos_attr_dir_or_label) != 0)
            continue;
        std::string path = operand.substr(0, start);
        path += reinterpret_cast<const char*>(found + found_name);
        size_t at = packs.size();
        packs.push_back(std::move(path));
        for (; at > 0 && strcmp(packs[at - 1].c_str(), packs[at].c_str()) > 0; at--)
            packs[at - 1].swap(packs[at]);
    }
    return packs;
}
