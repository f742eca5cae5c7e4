// Directory separators on Windows, and the name a file is kept under; the
// rules for the names themselves are those of any system a file may land
// on (platform/portable_names.cpp).
#include "platform/platform.h"
#include "platform/portable_names.h"
#include "platform/windows/internal.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

char plat_dir_separator() { return '\\'; }

bool plat_is_dir_separator(char c) { return c == '\\' || c == '/'; }

// With 8.3 names on, a name such as LONG~1.TXT finds a file kept as
// LongVictimFile.txt. The directory's own entry says which: the name
// rules leave no wildcard in the last part for the search to expand.
std::string plat_name_on_disk(const std::string& path) {
    std::string own = path.substr(path.find_last_of("\\/") + 1);
    std::wstring p = win_system_path(path);
    WIN32_FIND_DATAW found;
    HANDLE h = p.empty() ? INVALID_HANDLE_VALUE
                         : FindFirstFileExW(p.c_str(), FindExInfoBasic, &found,
                                            FindExSearchNameMatch, nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return own;
    (void)FindClose(h);
    std::wstring asked = win_wide(own.data(), own.size());
    if (CompareStringOrdinal(found.cFileName, -1, asked.c_str(), -1, TRUE) == CSTR_EQUAL)
        return own;
    return win_utf8(found.cFileName, wcslen(found.cFileName));
}

// The name rules are those of any system a file may land on.
std::string plat_file_name(const std::string& utf8) { return portable_file_name(utf8); }

// Every file system Windows writes names on (NTFS, FAT's long names,
// exFAT, ReFS) takes 255 UTF-16 units, as any system a file may land on.
bool plat_name_fits(const std::string&, const std::string& name) {
    return portable_name_fits(name);
}
