// The wait at the end of a held run (hold.cpp), shared inside the POSIX
// layer.
#pragma once

// Each output file made: the last line names the folder, not "no file".
void posix_output_made();

// The last line and the wait for a key, when plat_hold_at_exit asked for
// them and there is a terminal.
void posix_hold(int status);

// In a signal handler: during the wait, puts the terminal back and ends the
// process with the run's status; otherwise it returns.
void posix_end_held();
