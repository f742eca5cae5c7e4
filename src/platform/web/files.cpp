// The pack and the output files in the web edition. The pack is the File
// the page was given, read block by block in the worker.
// The output files go into the folder the user picked, each block written
// through a stream and let go, or go into the zip, which is made as the
// run goes (src/platform/web/worker.js, web/folder.js, web/zip.js).
#include "platform/platform.h"

#include <emscripten.h>

#include "platform/web/crc32.h"

EM_JS(int, web_pack_open, (const char* path), {
    return tolvexWorker.packOpen(UTF8ToString(path)) ? 1 : 0;
});
EM_ASYNC_JS(int, web_pack_read, (uint8_t* to, size_t n), {
    return await tolvexWorker.packRead(to, n);
});
EM_JS(void, web_pack_seek, (double n), { tolvexWorker.packSeek(n); });
EM_JS(void, web_pack_seek_to, (double at), { tolvexWorker.packSeekTo(at); });
EM_JS(void, web_pack_close, (), { tolvexWorker.packClose(); });
EM_JS(double, web_pack_size, (), { return tolvexWorker.packSize(); });

// A picked folder is written through promises, so its calls wait
// (Asyncify); the zip is written at once, and its calls don't: a wait costs
// more than a small file's whole copy.
EM_JS(int, web_into_zip, (), { return tolvexWorker.intoZip() ? 1 : 0; });
EM_ASYNC_JS(int, web_folder_exists, (const char* name), {
    return (await tolvexWorker.folderExists(UTF8ToString(name))) ? 1 : 0;
});
// The PlatCreate value.
EM_ASYNC_JS(int, web_folder_create, (const char* name, int replace), {
    return await tolvexWorker.folderCreate(UTF8ToString(name), replace !== 0);
});
EM_ASYNC_JS(int, web_folder_write, (const uint8_t* p, size_t n), {
    return await tolvexWorker.folderWrite(p, n);
});
EM_ASYNC_JS(int, web_folder_close, (), { return (await tolvexWorker.folderClose()) ? 1 : 0; });
EM_JS(int, web_zip_exists, (const char* name), {
    return tolvexWorker.zipExists(UTF8ToString(name)) ? 1 : 0;
});
// The name as its UTF-8 bytes, which the zip keeps as they are.
EM_JS(int, web_zip_create, (const char* name, size_t n, int replace), {
    return tolvexWorker.zipCreate(name, n, replace !== 0);
});
// The zip's file takes the bytes with its CRC-32 so far, theirs included.
EM_JS(int, web_zip_write, (const uint8_t* p, size_t n, uint32_t crc), {
    return tolvexWorker.zipWrite(p, n, crc >>> 0);
});
EM_JS(int, web_zip_close, (), { return tolvexWorker.zipClose() ? 1 : 0; });

static bool output_is_open;
static uint32_t zip_crc;  // of the bytes the zip's open file has taken

bool plat_pack_open(const std::string& path) { return web_pack_open(path.c_str()) != 0; }

long plat_pack_read(uint8_t* to, size_t n) { return web_pack_read(to, n); }

// A File can be read from anywhere, past its end included.
bool plat_pack_seek(uint64_t n) {
    web_pack_seek(static_cast<double>(n));
    return true;
}

bool plat_pack_seek_to(uint64_t at) {
    web_pack_seek_to(static_cast<double>(at));
    return true;
}

void plat_pack_close() { web_pack_close(); }

uint64_t plat_pack_size() { return static_cast<uint64_t>(web_pack_size()); }

// The page is given files only.
bool plat_pack_is_file() { return true; }

// A module's memory is the browser's to lay out.
void plat_large_pages(void*, size_t) {}

// Every file of a run lands in the one folder or zip: only the name after
// the destination counts, and no name can lead out of it.
static std::string name_in_folder(const std::string& path) {
    return path.substr(path.rfind('/') + 1);
}

// The picked folder or the zip is the one directory there is, and -d's
// folder is that one.
bool plat_dest_folder(const std::string&) { return true; }

void plat_dest_folder_leave() {}

bool plat_exists(const std::string& path) {
    std::string name = name_in_folder(path);
    return (web_into_zip() != 0 ? web_zip_exists(name.c_str()) : web_folder_exists(name.c_str())) != 0;
}

PlatCreate plat_output_create(const std::string& path, bool replace) {
    std::string name = name_in_folder(path);
    int made = web_into_zip() != 0 ? web_zip_create(name.data(), name.size(), replace)
                                   : web_folder_create(name.c_str(), replace);
    PlatCreate c = static_cast<PlatCreate>(made);
    output_is_open = c == plat_created;
    zip_crc = 0;
    return c;
}

size_t plat_output_write(const uint8_t* p, size_t n) {
    if (!output_is_open)
        return 0;
    if (web_into_zip() == 0)
        return static_cast<size_t>(web_folder_write(p, n));
    uint32_t crc = web_crc32(zip_crc, p, n);
    if (web_zip_write(p, n, crc) == 0)
        return 0;
    zip_crc = crc;
    return n;
}

bool plat_output_open() { return output_is_open; }

bool plat_output_close() {
    if (!output_is_open)
        return true;
    output_is_open = false;
    return (web_into_zip() != 0 ? web_zip_close() : web_folder_close()) != 0;
}

// A file being written keeps what reached it: its stream is closed, not
// given up.
void plat_close_files() {
    (void)plat_output_close();
    plat_pack_close();
}
