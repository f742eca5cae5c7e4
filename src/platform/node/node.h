// Shared inside the Node.js layer.
#pragma once

#include <cstddef>
#include <cstdint>

// Writes what it can to the descriptor, waiting while a pipe or terminal
// is full: the count, or a negative value on failure (files.cpp).
extern "C" double node_write(int fd, const uint8_t* p, size_t n);

// Whether the descriptor reads the open pack: the same file, by device and
// inode, so a second open of the same file counts too.
bool node_is_the_pack(int fd);

// Each output file made: the last line names the folder, not "no file".
void node_output_made();

// The last line and the wait for a key, when plat_hold_at_exit asked for
// them and there is a terminal; the process then ends on node's event loop,
// with the status, and the call does not return. Otherwise it returns.
void node_hold(int status);

// Whether node runs on Windows, whose name rules the files then follow
// (names.cpp).
bool node_on_windows();
