// What the POSIX layer's files share among themselves, and no one else.
#pragma once

#include <cstddef>

// ---- Reads and writes, each retried where a signal cut it short (io.cpp)

// Writes all n bytes, or as many as the file takes before it refuses; the
// count written. Safe in a signal handler.
size_t posix_write_all(int fd, const void* p, size_t n);

// One read of up to n bytes: the count, 0 at the end, -1 on failure.
long posix_read(int fd, void* to, size_t n);

// ---- The wait at the end of a held run (hold.cpp)

// Each output file made: the last line names the folder, not "no file".
void posix_output_made();

// The last line and the wait for a key, when plat_hold_at_exit asked for
// them and there is a terminal.
void posix_hold(int status);

// In a signal handler: during the wait, puts the terminal back and ends the
// process with the run's status; otherwise it returns.
void posix_end_held();
