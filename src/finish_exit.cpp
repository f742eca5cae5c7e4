// The end of the process, kept apart from finish_cleanup (finish.cpp) so
// that a harness running the program in-process can end a run its own way.
#include "finish.h"
#include "platform/platform.h"

void finish(Status status) {
    finish_cleanup();
    plat_exit(status);
}
