// The packs a wildcard names on Windows, whose shells hand * and ? to the
// program as typed (and the C runtime's own expansion is off: process.cpp):
// the system's own search, FindFirstFileExW and FindNextFileW, with its
// rules for the pattern, which are cmd's (a file's short 8.3 alias, where
// the volume keeps one, is matched too, as `dir` matches it).
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include <algorithm>
#include <cwchar>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

// Where the name begins: after the operand's last \, / or drive colon.
static size_t name_start(const std::string& operand) {
    size_t at = operand.find_last_of("\\/:");
    return at == std::string::npos ? 0 : at + 1;
}

// Folders are left out, and so are hidden and system files, as `dir`
// leaves them out. The system gives the names in the order of its
// directory (by the volume's collation, or as made); they come here in the
// byte order of their UTF-8, which is the order of their code points.
std::vector<std::string> plat_pack_operands(const std::string& operand) {
    size_t start = name_start(operand);
    if (operand.find_first_of("*?", start) == std::string::npos)
        return {operand};
    std::vector<std::string> packs;
    // The folder as a path of the system's own, so no length limit applies;
    // the pattern after it as typed.
    std::string folder = operand.substr(0, start);
    std::wstring search = win_system_path(folder.empty() ? "." : folder);
    if (search.empty())
        return packs;
    if (search.back() != L'\\')
        search += L'\\';
    search += win_wide(operand.data() + start, operand.size() - start);
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW(search.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return packs;
    const DWORD left_out =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
    do {
        if ((fd.dwFileAttributes & left_out) == 0)
            packs.push_back(folder + win_utf8(fd.cFileName, wcslen(fd.cFileName)));
    } while (FindNextFileW(h, &fd));
    (void)FindClose(h);
    std::sort(packs.begin(), packs.end());
    return packs;
}
