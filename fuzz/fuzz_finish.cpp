// The exit routine for the fuzz harness: the program's own cleanup,
// then back to the harness instead of out of the process.
#include "finish.h"

#include "fuzz_finish.h"

void finish(Status status) {
    finish_cleanup();
    throw Finished{status};
}
