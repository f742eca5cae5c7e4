// Directory separators on Windows, and the name a file is kept under; the
// rules for the names themselves are those of any system a file may land
// on (platform/portable_names.cpp).
#include "platform/platform.h"
#include "platform/portable_names.h"
#include "platform/windows/shared.h"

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

// The volume says how many UTF-16 units a name may have: 255 on NTFS,
// FAT's long names and most others. It is asked once for each directory
// in turn, the run's destination.
bool plat_name_fits(const std::string& dir, const std::string& name) {
    static std::string asked;
    static DWORD limit = 0;
    std::string at = dir.empty() ? "." : dir;
    if (limit == 0 || at != asked) {
        asked = at;
        limit = 255;
        std::wstring p = win_system_path(at);
        wchar_t root[MAX_PATH + 1];
        DWORD most = 0;
        if (!p.empty() && GetVolumePathNameW(p.c_str(), root, MAX_PATH + 1) &&
            GetVolumeInformationW(root, nullptr, 0, nullptr, &most, nullptr, nullptr, 0) &&
            most > 0)
            limit = most;
    }
    return win_wide(name.data(), name.size()).size() <= limit;
}
