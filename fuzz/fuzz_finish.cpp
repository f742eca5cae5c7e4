// The exit routine for the fuzz harness: the same closing steps as the
// program's own, then back to the harness instead of out of the process.
#include "finish.h"

#include <cstdio>
#include <cstdlib>

#include "console/channels.h"
#include "console/keys.h"
#include "fuzz_finish.h"
#include "pack/extract.h"

void finish(int status) {
    channels_close();
    terminal_restore();
    if (output_file != nullptr) {
        fclose(output_file);
        output_file = nullptr;
    }
    if (pack_stream != nullptr) {
        fclose(pack_stream);
        pack_stream = nullptr;
    }
    throw Finished{status};
}

// Standard input is never a terminal here, so no handler is installed.
void finish_on_signal(int) { abort(); }
