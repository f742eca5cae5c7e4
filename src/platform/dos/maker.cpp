// What making a pack needs of DOS, for TOLVMAKE.COM: the files and folders it is made of,
// through INT 21h's handles and its find calls, and the temporary file
// that becomes the pack when whole. DOS has no links, and its rename never
// replaces a file: with -o the pack that is there is deleted first, so a
// run cut off between the two leaves the new pack under its temporary name.
#include <cstring>

#include "platform/platform.h"
#include "platform/dos/dos.h"

constexpr uint16_t no_handle = 0xFFFF;
static uint16_t input_handle = no_handle;
static uint16_t temp_handle = no_handle;
// The temporary file's name, "" when there is none to remove; DOS writes
// the name it made at its end.
static char temp_path[128 + 16];

static uint16_t open_read(const std::string& path) {
    DosRegs r = {};
    r.ax = dos_fn_open_read;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    return r.carry ? no_handle : r.ax;
}

static void delete_file(const char* path) {
    DosRegs r = {};
    r.ax = dos_fn_delete;
    r.dx = near_address(path);
    dos_call(&r);
}

// A directory by its attributes; a device opens, and says it is one.
PlatKind plat_kind_of(const std::string& path, uint64_t* size) {
    DosRegs r = {};
    r.ax = dos_fn_attributes;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    if (r.carry)
        return plat_kind_missing;
    if ((r.cx & 0x10) != 0)
        return plat_kind_dir;
    uint16_t h = open_read(path);
    if (h == no_handle)
        return plat_kind_other;
    PlatKind kind = plat_kind_other;
    if ((dos_device_info(h) & dos_is_device) == 0) {
        long long end = dos_seek(h, 2, 0);
        if (end >= 0) {
            *size = static_cast<uint64_t>(end);
            kind = plat_kind_file;
        }
    }
    (void)dos_close(h);
    return kind;
}

bool plat_is_link(const std::string&) { return false; }

bool plat_same_file(const std::string& a, const std::string& b) {
    char x[128];
    char y[128];
    return plat_exists(a) && plat_exists(b) && dos_truename(a, x) && dos_truename(b, y) &&
           strcmp(x, y) == 0;
}

bool plat_path_is_absolute(const std::string& path) {
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) ||
           (path.size() >= 2 && path[1] == ':');
}

// Find first and find next over PATH\*.*, directories and hidden and
// system files included, into a record of the program's own (the PSP's
// holds the command line). Gone through twice, counting first, so the list
// is made at its size once: grown by doubling, it would leave the small
// heap in pieces too small for the list of entries that follows.
static uint8_t dta[43];

static bool find_names(const std::string& pattern, std::vector<std::string>* names,
                       size_t* count) {
    *count = 0;
    DosRegs r = {};
    r.ax = dos_fn_find_first;
    r.cx = 0x16;
    r.dx = near_address(pattern.c_str());
    dos_call(&r);
    while (!r.carry) {
        const char* name = reinterpret_cast<const char*>(dta + 0x1E);
        if (strcmp(name, ".") != 0 && strcmp(name, "..") != 0) {
            if (names != nullptr)
                names->push_back(name);
            ++*count;
        }
        r = {};
        r.ax = dos_fn_find_next;
        dos_call(&r);
    }
    // No more files (18), or none at all (2), ends the search; any other
    // error, a folder not found among them, is a failure.
    return r.ax == 18 || r.ax == 2;
}

bool plat_dir_names(const std::string& path, std::vector<std::string>* names) {
    std::string pattern = path;
    if (!pattern.empty() && !plat_is_dir_separator(pattern.back()) && pattern.back() != ':')
        pattern += '\\';
    pattern += "*.*";
    DosRegs r = {};
    r.ax = dos_fn_set_dta;
    r.dx = near_address(dta);
    dos_call(&r);
    size_t count = 0;
    if (!find_names(pattern, nullptr, &count))
        return false;
    names->reserve(names->size() + count);
    return find_names(pattern, names, &count);
}

bool plat_input_open(const std::string& path) {
    input_handle = open_read(path);
    return input_handle != no_handle;
}

long plat_input_read(uint8_t* to, size_t n) { return dos_read(input_handle, to, n); }

void plat_input_close() {
    if (input_handle != no_handle)
        (void)dos_close(input_handle);
    input_handle = no_handle;
}

// Create temporary file (DOS 3.0) in the pack's folder: its part of the
// path up to the last separator, "." for the current one, then a backslash.
bool plat_new_pack_begin(const std::string& path) {
    size_t cut = 0;
    for (size_t i = 0; i < path.size(); i++)
        if (plat_is_dir_separator(path[i]) || path[i] == ':')
            cut = i + 1;
    std::string dir = path.substr(0, cut);
    if (dir.empty() || dir.back() == ':')
        dir += ".\\";
    if (dir.size() + 14 > sizeof temp_path)
        return false;
    memset(temp_path, 0, sizeof temp_path);
    memcpy(temp_path, dir.data(), dir.size());
    DosRegs r = {};
    r.ax = dos_fn_create_temp;
    r.cx = 0;
    r.dx = near_address(temp_path);
    dos_call(&r);
    if (r.carry) {
        temp_path[0] = '\0';
        return false;
    }
    temp_handle = r.ax;
    return true;
}

size_t plat_new_pack_write(const uint8_t* p, size_t n) {
    dos_check_break();
    if (temp_handle == no_handle)
        return 0;
    return dos_write(temp_handle, reinterpret_cast<const char*>(p), n);
}

// Closing the handle writes out DOS's buffers; then the rename, which fails
// where a file has the name.
bool plat_new_pack_commit(const std::string& path, bool replace) {
    uint16_t h = temp_handle;
    temp_handle = no_handle;
    bool ok = h != no_handle && dos_close(h);
    uint64_t size = 0;
    if (ok && replace && plat_kind_of(path, &size) == plat_kind_file)
        delete_file(path.c_str());
    if (ok) {
        DosRegs r = {};
        r.ax = dos_fn_rename;
        r.dx = near_address(temp_path);
        r.di = near_address(path.c_str());
        dos_call(&r);
        ok = !r.carry;
    }
    if (!ok)
        delete_file(temp_path);
    temp_path[0] = '\0';
    return ok;
}

void plat_new_pack_discard() {
    plat_input_close();
    if (temp_handle != no_handle)
        (void)dos_close(temp_handle);
    temp_handle = no_handle;
    if (temp_path[0] != '\0')
        delete_file(temp_path);
    temp_path[0] = '\0';
}
