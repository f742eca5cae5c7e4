// The pack and the output files on Windows. Each UTF-8 path goes to the
// system as an absolute UTF-16 path with the \\?\ prefix, so no length
// limit applies; made absolute first, it means what it would mean without.
#include "platform/platform.h"
#include "platform/windows/internal.h"

#include <cstring>

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

std::wstring win_system_path(const std::string& path) {
    if (path.empty())
        return std::wstring();
    std::wstring given = win_wide(path.data(), path.size());
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), &full[0],
                                   nullptr);
        if (n == 0)
            return std::wstring();
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n);
    }
    if (full.compare(0, 4, L"\\\\?\\") == 0 || full.compare(0, 4, L"\\\\.\\") == 0)
        return full;  // already a path of the system's own, or a device
    if (full.compare(0, 2, L"\\\\") == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}

// Which file a handle is open on, under any of its names: the volume and
// the file's number there (128 bits where the file system has them).
struct FileIdentity {
    bool known;
    bool long_id;
    uint64_t volume;
    uint8_t id[16];
};

static FileIdentity identity_of(HANDLE h) {
    FileIdentity f = {};
    FILE_ID_INFO fi;
    if (GetFileInformationByHandleEx(h, FileIdInfo, &fi, sizeof fi)) {
        f.known = true;
        f.long_id = true;
        f.volume = fi.VolumeSerialNumber;
        memcpy(f.id, &fi.FileId, sizeof f.id);
        return f;
    }
    BY_HANDLE_FILE_INFORMATION bi;
    if (GetFileInformationByHandle(h, &bi)) {
        f.known = true;
        f.volume = bi.dwVolumeSerialNumber;
        memcpy(f.id, &bi.nFileIndexLow, 4);
        memcpy(f.id + 4, &bi.nFileIndexHigh, 4);
    }
    return f;
}

static bool same_file(const FileIdentity& a, const FileIdentity& b) {
    return a.known && b.known && a.long_id == b.long_id && a.volume == b.volume &&
           memcmp(a.id, b.id, sizeof a.id) == 0;
}

static HANDLE pack_handle = INVALID_HANDLE_VALUE;
static FileIdentity pack_identity;  // never to be written over
static HANDLE output_handle = INVALID_HANDLE_VALUE;

// A directory does not open without FILE_FLAG_BACKUP_SEMANTICS, so it is
// refused here as on Linux.
bool plat_pack_open(const std::string& path) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return false;
    HANDLE h = CreateFileW(p.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    pack_identity = identity_of(h);  // unknown for a pipe, which can't be written anyway
    pack_handle = h;
    return true;
}

bool win_is_the_pack(HANDLE h) {
    return pack_handle != INVALID_HANDLE_VALUE && h != nullptr && h != INVALID_HANDLE_VALUE &&
           GetFileType(h) == FILE_TYPE_DISK && same_file(identity_of(h), pack_identity);
}

long plat_pack_read(uint8_t* to, size_t n) {
    DWORD want = n > 0x40000000 ? 0x40000000 : static_cast<DWORD>(n);
    DWORD got = 0;
    if (ReadFile(pack_handle, to, want, &got, nullptr))
        return static_cast<long>(got);
    DWORD e = GetLastError();
    return e == ERROR_BROKEN_PIPE || e == ERROR_HANDLE_EOF ? 0 : -1;
}

bool plat_pack_seek(uint64_t n) {
    if (GetFileType(pack_handle) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER by;
    by.QuadPart = static_cast<LONGLONG>(n);
    return SetFilePointerEx(pack_handle, by, nullptr, FILE_CURRENT) != 0;
}

bool plat_pack_seek_to(uint64_t at) {
    if (GetFileType(pack_handle) != FILE_TYPE_DISK)
        return false;
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(at);
    return SetFilePointerEx(pack_handle, to, nullptr, FILE_BEGIN) != 0;
}

uint64_t plat_pack_size() {
    LARGE_INTEGER size;
    if (pack_handle == INVALID_HANDLE_VALUE || GetFileType(pack_handle) != FILE_TYPE_DISK ||
        !GetFileSizeEx(pack_handle, &size) || size.QuadPart < 0)
        return 0;
    return static_cast<uint64_t>(size.QuadPart);
}

// A directory is refused at the open; a pipe, the console or a device is no
// disk file.
bool plat_pack_is_file() {
    return pack_handle != INVALID_HANDLE_VALUE && GetFileType(pack_handle) == FILE_TYPE_DISK;
}

void plat_pack_close() {
    if (pack_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(pack_handle);
    pack_handle = INVALID_HANDLE_VALUE;
}

static HANDLE dest_handle = INVALID_HANDLE_VALUE;  // the folder of -d, held

// The folder is opened as itself, a junction or a symbolic link refused,
// and held without delete sharing: while the run lasts it can't be
// renamed, removed or replaced by a link, so the paths of its files keep
// reaching it.
bool plat_dest_folder(const std::string& path) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return false;
    (void)CreateDirectoryW(p.c_str(), nullptr);
    HANDLE h = CreateFileW(p.c_str(), FILE_LIST_DIRECTORY | FILE_ADD_FILE | FILE_TRAVERSE |
                                          FILE_READ_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    if (!GetFileInformationByHandleEx(h, FileAttributeTagInfo, &tag, sizeof tag) ||
        !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        (void)CloseHandle(h);
        return false;
    }
    dest_handle = h;
    return true;
}

void plat_dest_folder_leave() {
    if (dest_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(dest_handle);
    dest_handle = INVALID_HANDLE_VALUE;
}

// As Explorer shows a folder: without the prefix of the system's own form,
// and a drive's root with its backslash.
std::string plat_absolute_path(const std::string& dir) {
    std::wstring d = win_system_path(dir);
    if (d.empty())
        return dir;
    if (d.compare(0, 8, L"\\\\?\\UNC\\") == 0)
        d = L"\\\\" + d.substr(8);
    else if (d.compare(0, 4, L"\\\\?\\") == 0)
        d = d.substr(4);
    while (d.size() > 3 && d.back() == L'\\')
        d.pop_back();
    if (d.size() == 2 && d[1] == L':')
        d += L'\\';
    return win_utf8(d.data(), d.size());
}

// The attributes of a link are its own, so a dangling one exists too.
bool plat_exists(const std::string& path) {
    std::wstring p = win_system_path(path);
    return !p.empty() && GetFileAttributesW(p.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A new file where nothing at all is, not even a link to nowhere.
static HANDLE create_new(const std::wstring& p) {
    return CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

static bool is_in_the_way(DWORD e) { return e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS; }

// What is at the path, looked at without following a link and without
// opening it for writing: the pack is refused, a link or junction goes,
// an existing file is opened and emptied.
static PlatCreate replace_existing(const std::wstring& p) {
    const DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    const DWORD as_is = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;
    HANDLE look = CreateFileW(p.c_str(), FILE_READ_ATTRIBUTES, share, nullptr, OPEN_EXISTING,
                              as_is, nullptr);
    if (look == INVALID_HANDLE_VALUE) {
        DWORD e = GetLastError();
        if (e != ERROR_FILE_NOT_FOUND)
            return plat_not_created;
        HANDLE h = create_new(p);  // it went since the look
        if (h == INVALID_HANDLE_VALUE)
            return plat_not_created;
        output_handle = h;
        return plat_created;
    }
    FileIdentity there = identity_of(look);
    FILE_ATTRIBUTE_TAG_INFO tag = {};
    bool tagged = GetFileInformationByHandleEx(look, FileAttributeTagInfo, &tag, sizeof tag);
    (void)CloseHandle(look);
    if (!tagged)
        return plat_not_created;
    if (same_file(there, pack_identity))
        return plat_is_the_pack;

    // A symbolic link or junction: the question named the link, so the
    // link goes. Other reparse points (files kept in the cloud, say) are
    // files like any other.
    if ((tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
        IsReparseTagNameSurrogate(tag.ReparseTag)) {
        BOOL gone = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(p.c_str())
                                                                     : DeleteFileW(p.c_str());
        if (!gone)
            return plat_not_created;
        HANDLE h = create_new(p);
        if (h == INVALID_HANDLE_VALUE)
            return plat_not_created;
        output_handle = h;
        return plat_created;
    }
    if (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return plat_not_created;

    HANDLE h = CreateFileW(p.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return plat_not_created;
    // Looked at again through the handle that writes: the path may name
    // another file by now.
    FileIdentity opened = identity_of(h);
    if (same_file(opened, pack_identity)) {
        (void)CloseHandle(h);
        return plat_is_the_pack;
    }
    if (GetFileType(h) == FILE_TYPE_DISK && !SetEndOfFile(h)) {
        (void)CloseHandle(h);
        return plat_not_created;
    }
    output_handle = h;
    return plat_created;
}

static PlatCreate create(const std::wstring& p, bool replace) {
    // Where nothing is in the way, as for most files, one exclusive
    // creation gives a new file of our own.
    HANDLE h = create_new(p);
    if (h != INVALID_HANDLE_VALUE) {
        output_handle = h;
        return plat_created;
    }
    DWORD e = GetLastError();
    if (!replace)
        return is_in_the_way(e) ? plat_in_the_way : plat_not_created;
    return replace_existing(p);
}

PlatCreate plat_output_create(const std::string& path, bool replace) {
    std::wstring p = win_system_path(path);
    if (p.empty())
        return plat_not_created;
    PlatCreate c = create(p, replace);
    if (c == plat_created)
        win_output_made();
    return c;
}

size_t win_write_all(void* handle, const uint8_t* p, size_t n) {
    size_t done = 0;
    while (handle != INVALID_HANDLE_VALUE && done < n) {
        size_t left = n - done;
        DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
        DWORD wrote = 0;
        if (!WriteFile(handle, p + done, want, &wrote, nullptr) || wrote == 0)
            break;
        done += wrote;
    }
    return done;
}

size_t plat_output_write(const uint8_t* p, size_t n) { return win_write_all(output_handle, p, n); }

bool plat_output_open() { return output_handle != INVALID_HANDLE_VALUE; }

bool plat_output_close() {
    if (output_handle == INVALID_HANDLE_VALUE)
        return true;
    HANDLE h = output_handle;
    output_handle = INVALID_HANDLE_VALUE;
    return CloseHandle(h) != 0;
}

void plat_close_files() {
    if (output_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(output_handle);  // keeps what was written so far
    output_handle = INVALID_HANDLE_VALUE;
    if (dest_handle != INVALID_HANDLE_VALUE)
        (void)CloseHandle(dest_handle);
    dest_handle = INVALID_HANDLE_VALUE;
    plat_pack_close();
}
