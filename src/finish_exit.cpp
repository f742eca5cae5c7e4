// The end of the process, kept apart from the closing steps so that a
// harness running the program in-process can end a run its own way.
#include <cstdlib>

#include "finish.h"

void finish(int status) {
    finish_close();
    exit(status);
}
