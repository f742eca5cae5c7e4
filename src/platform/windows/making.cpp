// What making a pack needs of Windows: the files and folders it is made of,
// and the temporary file that becomes the pack when whole.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

static HANDLE input_handle = INVALID_HANDLE_VALUE;
static HANDLE temp_handle = INVALID_HANDLE_VALUE;
// Kept where the console event's handler reaches it without the heap: the
// temporary file's system path, empty when there is none to remove.
static wchar_t temp_path[32768 + 64];

// Opened for its attributes alone, a link followed to what it names.
static HANDLE look_at(const std::string& path) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return INVALID_HANDLE_VALUE;
    return CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

PlatKind plat_kind_of(const std::string& path, uint64_t* size) {
    HANDLE h = look_at(path);
    if (h == INVALID_HANDLE_VALUE)
        return plat_kind_missing;
    BY_HANDLE_FILE_INFORMATION bi;
    PlatKind kind = plat_kind_other;
    if (GetFileInformationByHandle(h, &bi) && GetFileType(h) == FILE_TYPE_DISK) {
        if (bi.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            kind = plat_kind_dir;
        } else {
            kind = plat_kind_file;
            *size = static_cast<uint64_t>(bi.nFileSizeHigh) << 32 | bi.nFileSizeLow;
        }
    }
    (void)CloseHandle(h);
    return kind;
}

bool plat_is_link(const std::string& path) {
    std::wstring p = win_system_path(path);
    DWORD a = p.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(p.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool plat_same_file(const std::string& a, const std::string& b) {
    HANDLE ha = look_at(a);
    HANDLE hb = look_at(b);
    BY_HANDLE_FILE_INFORMATION ia;
    BY_HANDLE_FILE_INFORMATION ib;
    bool same = ha != INVALID_HANDLE_VALUE && hb != INVALID_HANDLE_VALUE &&
                GetFileInformationByHandle(ha, &ia) && GetFileInformationByHandle(hb, &ib) &&
                ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber &&
                ia.nFileIndexHigh == ib.nFileIndexHigh && ia.nFileIndexLow == ib.nFileIndexLow;
    if (ha != INVALID_HANDLE_VALUE)
        (void)CloseHandle(ha);
    if (hb != INVALID_HANDLE_VALUE)
        (void)CloseHandle(hb);
    return same;
}

// A root, a network path, or a drive (C:NAME names the drive's own folder).
bool plat_path_is_absolute(const std::string& path) {
    if (!path.empty() && (path[0] == '\\' || path[0] == '/'))
        return true;
    return path.size() >= 2 && path[1] == ':' &&
           ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool plat_dir_names(const std::string& path, std::vector<std::string>* names) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return false;
    if (p.back() != L'\\')
        p += L'\\';
    p += L'*';
    WIN32_FIND_DATAW found;
    HANDLE h = FindFirstFileExW(p.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                nullptr, 0);
    if (h == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        if (wcscmp(found.cFileName, L".") != 0 && wcscmp(found.cFileName, L"..") != 0)
            names->push_back(win_utf8(found.cFileName, wcslen(found.cFileName)));
    } while (FindNextFileW(h, &found));
    bool whole = GetLastError() == ERROR_NO_MORE_FILES;
    (void)FindClose(h);
    return whole;
}

bool plat_input_open(const std::string& path) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return false;
    input_handle = CreateFileW(p.c_str(), GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    return input_handle != INVALID_HANDLE_VALUE;
}

long plat_input_read(uint8_t* to, size_t n) {
    DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (ReadFile(input_handle, to, want, &got, nullptr))
        return static_cast<long>(got);
    return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
}

void plat_input_close() {
    if (input_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(input_handle);
    input_handle = INVALID_HANDLE_VALUE;
}

bool plat_new_pack_begin(const std::string& path) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return false;
    // A name of its own: made new (CREATE_NEW), the next number where one
    // is there already.
    std::wstring base = p + L".tolvex-" + std::to_wstring(GetCurrentProcessId()) + L"-";
    for (int n = 0; n < 1000; n++) {
        std::wstring t = base + std::to_wstring(n);
        if (t.size() + 1 > sizeof temp_path / sizeof temp_path[0])
            return false;
        HANDLE h = CreateFileW(t.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            memcpy(temp_path, t.c_str(), (t.size() + 1) * sizeof(wchar_t));
            temp_handle = h;
            return true;
        }
        DWORD e = GetLastError();
        if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
            return false;
    }
    return false;
}

size_t plat_new_pack_write(const uint8_t* p, size_t n) { return win_write_all(temp_handle, p, n); }

bool plat_new_pack_commit(const std::string& path, bool replace) {
    HANDLE h = temp_handle;
    temp_handle = INVALID_HANDLE_VALUE;
    bool ok = h != INVALID_HANDLE_VALUE && FlushFileBuffers(h);
    ok = h != INVALID_HANDLE_VALUE && CloseHandle(h) && ok;
    std::wstring p = win_system_path(path);
    // Without MOVEFILE_REPLACE_EXISTING a file that came meanwhile stays.
    DWORD how = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    ok = ok && !p.empty() && MoveFileExW(temp_path, p.c_str(), how);
    if (!ok)
        (void)DeleteFileW(temp_path);
    temp_path[0] = L'\0';
    return ok;
}

void plat_new_pack_discard() {
    plat_input_close();
    if (temp_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(temp_handle);
    temp_handle = INVALID_HANDLE_VALUE;
    if (temp_path[0] != L'\0')
        (void)DeleteFileW(temp_path);
    temp_path[0] = L'\0';
}
