// Shared inside the POSIX layer: which open file is the pack.
#pragma once

// Whether the descriptor reads the open pack: the same file, by device and
// inode, so a pipe or a second open of the same file counts too.
bool posix_is_the_pack(int fd);
