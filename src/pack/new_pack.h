// The bytes of a new pack on their way out: through one block, the data of
// each file read straight into it and swapped there, into the temporary
// file that becomes the pack when whole (plat_new_pack_*).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "finish.h"

// Begins the temporary file beside pack_path; false when it can't be made.
bool new_pack_begin(const std::string& pack_path);

// Adds bytes as they are; false when the writing failed.
bool new_pack_put(const uint8_t* p, size_t n);

enum NewPackCopy { copy_done, copy_read_failed, copy_changed, copy_write_failed };

// Adds the file's size bytes, swapped; a file that is shorter or longer by
// now than size is copy_changed.
NewPackCopy new_pack_put_file(const std::string& path, uint32_t size);

// Writes out what the block holds and makes the temporary file the pack;
// false when a step failed and it is gone.
bool new_pack_commit(const std::string& pack_path, bool replace);

// The temporary file removed and the failure said: status 5.
Status new_pack_write_failed(const std::string& pack_path);

// The file that could not be read, or changed while it was, said and the
// temporary file removed: status 5.
Status new_pack_copy_failed(const std::string& path, NewPackCopy c);

void new_pack_put_le16(uint8_t* p, uint16_t v);
void new_pack_put_le32(uint8_t* p, uint32_t v);
