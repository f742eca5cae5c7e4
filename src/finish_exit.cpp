// The end of the process, kept apart from the closing steps so that a
// harness running the program in-process can end a run its own way.
#include "finish.h"
#include "platform/platform.h"

void finish(Status status) {
    finish_close();
    plat_exit(status);
}
