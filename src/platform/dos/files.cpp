// The pack and the output files on DOS, through INT 21h's handles.
#include <cstring>

#include "platform/platform.h"
#include "platform/dos/dos.h"

constexpr uint16_t no_handle = 0xFFFF;
static uint16_t pack_handle = no_handle;
static uint16_t output_handle = no_handle;
// The pack's full name as DOS resolves it (TRUENAME), so that no other name
// of it is opened for writing; empty where DOS can't tell.
static char pack_truename[128];

bool dos_truename(const std::string& path, char* out) {
    DosRegs r = {};
    r.ax = dos_fn_truename;
    r.si = near_address(path.c_str());
    r.di = near_address(out);
    dos_call(&r);
    if (r.carry)
        out[0] = '\0';
    return !r.carry;
}

bool dos_close(uint16_t handle) {
    DosRegs r = {};
    r.ax = dos_fn_close;
    r.bx = handle;
    dos_call(&r);
    return !r.carry;
}

// Moves the file's position; the new one from the start, or -1.
long long dos_seek(uint16_t handle, uint8_t how, uint32_t offset) {
    DosRegs r = {};
    r.ax = static_cast<uint16_t>(dos_fn_seek | how);
    r.bx = handle;
    r.cx = static_cast<uint16_t>(offset >> 16);
    r.dx = static_cast<uint16_t>(offset);
    dos_call(&r);
    if (r.carry)
        return -1;
    return static_cast<long long>(static_cast<uint32_t>(r.dx) << 16 | r.ax);
}

// A write with a count of 0 would cut a file at its position: none is
// made. A full disk takes fewer bytes than asked; what went out is counted.
size_t dos_write(uint16_t handle, const char* p, size_t n) {
    size_t done = 0;
    while (done < n) {
        DosRegs r = {};
        r.ax = dos_fn_write;
        r.bx = handle;
        r.cx = static_cast<uint16_t>(n - done > 0x8000 ? 0x8000 : n - done);
        r.dx = near_address(p + done);
        dos_call(&r);
        if (r.carry || r.ax == 0)
            break;
        done += r.ax;
    }
    return done;
}

void dos_write_all(uint16_t handle, const char* p, size_t n) { (void)dos_write(handle, p, n); }

uint16_t dos_device_info(uint16_t handle) {
    DosRegs r = {};
    r.ax = dos_fn_device_info;
    r.bx = handle;
    dos_call(&r);
    return r.carry ? 0 : r.dx;
}

bool dos_set_device_info(uint16_t handle, uint16_t info) {
    DosRegs r = {};
    r.ax = dos_fn_set_device_info;
    r.bx = handle;
    r.dx = info & 0xFF;
    dos_call(&r);
    return !r.carry;
}

// A directory does not open for reading on DOS.
bool plat_pack_open(const std::string& path) {
    DosRegs r = {};
    r.ax = dos_fn_open_read;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    if (r.carry)
        return false;
    pack_handle = r.ax;
    dos_truename(path, pack_truename);
    return true;
}

long dos_read(uint16_t handle, uint8_t* to, size_t n) {
    dos_check_break();
    DosRegs r = {};
    r.ax = dos_fn_read;
    r.bx = handle;
    r.cx = static_cast<uint16_t>(n > 0xFFF0 ? 0xFFF0 : n);
    r.dx = near_address(to);
    dos_call(&r);
    return r.carry ? -1 : static_cast<long>(r.ax);
}

long plat_pack_read(uint8_t* to, size_t n) { return dos_read(pack_handle, to, n); }

// DOS's positions are 32 bits and a relative move is signed: the move is
// made from the start, and one beyond what 32 bits can say stops at their
// end, where nothing more is read.
bool plat_pack_seek(uint64_t n) {
    long long at = dos_seek(pack_handle, 1, 0);
    if (at < 0)
        return false;
    uint64_t to = static_cast<uint64_t>(at) + n;
    if (to > 0xFFFFFFFFu)
        to = 0xFFFFFFFFu;
    return dos_seek(pack_handle, 0, static_cast<uint32_t>(to)) >= 0;
}

bool plat_pack_seek_to(uint64_t at) {
    return dos_seek(pack_handle, 0, at > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(at)) >= 0;
}

uint64_t plat_pack_size() {
    long long at = dos_seek(pack_handle, 1, 0);
    if (at < 0)
        return 0;
    long long size = dos_seek(pack_handle, 2, 0);
    dos_seek(pack_handle, 0, static_cast<uint32_t>(at));
    return size < 0 ? 0 : static_cast<uint64_t>(size);
}

// The device bit (80h) of the handle's information: CON, AUX, NUL and the
// like are no file.
bool plat_pack_is_file() {
    return pack_handle != no_handle && (dos_device_info(pack_handle) & 0x80) == 0;
}

void plat_pack_close() {
    if (pack_handle != no_handle)
        (void)dos_close(pack_handle);
    pack_handle = no_handle;
}

// A file, a directory, a volume label or a device: its attributes can be
// read.
bool plat_exists(const std::string& path) {
    DosRegs r = {};
    r.ax = dos_fn_attributes;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    return !r.carry;
}

// Make directory (39h), which fails where a name is taken; what is there
// must be a
// directory (attribute 10h), not a file or a device. DOS has no links, and
// nothing else runs meanwhile to move the folder.
bool plat_dest_folder(const std::string& path) {
    DosRegs r = {};
    r.ax = dos_fn_make_dir;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    r = {};
    r.ax = 0x4300;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    return !r.carry && (r.cx & 0x10) != 0;
}

// Nothing is held: each path names its file in full.
void plat_dest_folder_leave() {}

PlatCreate plat_output_create(const std::string& path, bool replace) {
    DosRegs r = {};
    if (!replace) {
        // Create new file (DOS 3.0 and later): only where nothing is.
        r.ax = dos_fn_create_new;
        r.cx = 0;
        r.dx = near_address(path.c_str());
        dos_call(&r);
        if (!r.carry) {
            output_handle = r.ax;
            return plat_created;
        }
        return r.ax == 0x50 ? plat_in_the_way : plat_not_created;
    }
    char name[128];
    if (pack_truename[0] != '\0' && dos_truename(path, name) && strcmp(name, pack_truename) == 0)
        return plat_is_the_pack;
    // Create file: a new one with the normal attribute, or the one there
    // emptied.
    r.ax = dos_fn_create;
    r.cx = 0;
    r.dx = near_address(path.c_str());
    dos_call(&r);
    if (r.carry)
        return plat_not_created;
    output_handle = r.ax;
    return plat_created;
}

size_t plat_output_write(const uint8_t* p, size_t n) {
    if (output_handle == no_handle)
        return 0;
    return dos_write(output_handle, reinterpret_cast<const char*>(p), n);
}

bool plat_output_open() { return output_handle != no_handle; }

bool plat_output_close() {
    if (output_handle == no_handle)
        return true;
    uint16_t h = output_handle;
    output_handle = no_handle;
    return dos_close(h);
}

// DOS closes the handles at the end too; closed here, a file keeps what was
// written to it.
void plat_close_files() {
    (void)plat_output_close();
    plat_pack_close();
}

// A full disk takes fewer bytes than asked: false.
bool plat_stdout_data(const uint8_t* p, size_t n) {
    return dos_write(1, reinterpret_cast<const char*>(p), n) == n;
}
