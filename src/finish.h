// The one way out of the program.
#pragma once

// Writes out standard output, puts the terminal back, closes the pack and
// any output file, and ends with the status.
[[noreturn]] void finish(int status);

// Its closing steps alone, for a harness that runs the program in-process.
void finish_close();

// The same for a signal that ends the program, from within its handler;
// the program then dies of the signal.
[[noreturn]] void finish_on_signal(int sig);
