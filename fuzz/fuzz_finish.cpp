// The exit routine for the fuzz harness: the program's own closing steps,
// then back to the harness instead of out of the process.
#include "finish.h"

#include "fuzz_finish.h"

void finish(Status status) {
    finish_close();
    throw Finished{status};
}
