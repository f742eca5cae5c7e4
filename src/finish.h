// The one way out of the program.
#pragma once

// From the start of the run: a signal that ends the program from outside
// goes through on_ending_signal.
void finish_catch_signals();

// Writes out standard output, puts the terminal back, closes the pack and
// any output file, and ends with the status.
[[noreturn]] void finish(int status);

// Its closing steps alone, for a harness that runs the program in-process.
void finish_close();
