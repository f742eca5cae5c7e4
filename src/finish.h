// The one way out of the program.
#pragma once

// How a run ended, as its exit status says. A signal that ends it from
// outside ends it with 128 and the signal's number.
enum Status {
    status_done = 0,
    status_usage = 1,
    status_not_opened = 2,   // the pack
    status_cut_short = 3,    // the pack ended before its entries did
    status_no_memory = 4,
    status_not_written = 5,  // a file, a folder or the new pack
    status_not_a_pack = 6,
    status_damaged = 7,      // -t, -p: an entry failed its test
    status_recovered = 8,    // -r: damage was passed over, the result is partial
    status_none_chosen = 9,  // -i chose nothing, or -i and -x left no entry
    status_fault = 255,      // the processor stopped on a fault (DOS)
};

// From the start of the run: a signal that ends the program from outside
// goes through on_ending_signal.
void finish_catch_signals();

// Writes out standard output, puts the terminal back, closes the pack and
// any output file, and ends with the status.
[[noreturn]] void finish(Status status);

// Says on standard output what went wrong, as out_printf writes it, and
// ends with the status.
[[noreturn]] void fail(Status status, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));

// finish() without the exit: standard output and the console written out,
// the terminal put back, a pack being made removed, the files closed. For
// a harness that runs the program in-process and ends a run its own way.
void finish_cleanup();
