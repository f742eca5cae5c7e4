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

// What the run of each pack may take from the heap beside the list: twice
// the most measured in DOSBox (under 1 KiB, -d's with its paths).
constexpr size_t run_room = 2048;

// The next file that matches, the first with first set: files alone, no
// folders, no hidden or system files, as DIR shows them.
static bool find_file(bool first, const char* pattern) {
    for (;;) {
        DosRegs r = {};
        r.ax = first ? dos_fn_find_first : dos_fn_find_next;
        r.cx = 0;
        r.dx = near_address(pattern);
        dos_call(&r);
        if (r.carry)
            return false;
        if ((found[found_attributes] & dos_attr_dir_or_label) == 0)
            return true;
        first = false;
    }
}

// Where the name begins: after the operand's last \, / or drive colon.
static size_t name_start(const std::string& operand) {
    size_t start = operand.size();
    while (start > 0 && operand[start - 1] != '\\' && operand[start - 1] != '/' &&
           operand[start - 1] != ':')
        start--;
    return start;
}

// The list is held in the 64 KiB segment's heap, beside the run: the files
// are counted first, and a list the heap can't hold with room for the run
// is none (the operand can't be opened) rather than the end of the run.
// DOS gives the names in the order of the folder's entries; they come here
// in the byte order of their names (upper case, as DOS gives them), sorted
// by insertion: the program stays small.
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
    // What the list will take: a string each, which holds 15 bytes in
    // itself; a longer path takes a block of the heap too, behind its 4-byte
    // header.
    size_t count = 0;
    size_t need = run_room;
    for (bool more = find_file(true, operand.c_str()); more; more = find_file(false, nullptr)) {
        size_t len = start + strlen(reinterpret_cast<const char*>(found + found_name));
        count++;
        need += sizeof(std::string) + (len > 15 ? (len + 1 + 4 + 3) & ~size_t{3} : 0);
    }
    if (count == 0 || need > dos_heap_room())
        return packs;
    packs.reserve(count);
    for (bool more = find_file(true, operand.c_str()); more && packs.size() < count;
         more = find_file(false, nullptr)) {
        const char* name = reinterpret_cast<const char*>(found + found_name);
        size_t len = strlen(name);
        std::string path(start + len, '\0');
        memcpy(&path[0], operand.data(), start);
        memcpy(&path[start], name, len);
        size_t at = packs.size();
        while (at > 0 && strcmp(packs[at - 1].c_str(), path.c_str()) > 0)
            at--;
        packs.insert(packs.begin() + static_cast<std::ptrdiff_t>(at), std::move(path));
    }
    return packs;
}
