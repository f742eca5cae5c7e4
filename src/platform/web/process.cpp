// Arguments and the end of a run in the web edition. Each run is one
// worker of the page, started with the arguments and ended with the status:
// the page shows it and ends the worker, with the whole module.
#include "platform/platform.h"

#include <emscripten.h>

EM_JS(void, web_report_end, (int status), { tolvexWorker.end(status); });
// Nothing of the program runs again: the page ends the worker.
EM_ASYNC_JS(void, web_stay_ended, (), { await new Promise(function () {}); });

std::vector<std::string> plat_start(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

// The page names the pack itself; nothing else comes as an argument.
bool plat_is_help_switch(const std::string&) { return false; }

// No signal reaches a worker: the page ends a run only by ending the worker
// itself, with the whole module.
void plat_catch_ending_signals(void (*)(int)) {}

// The page keeps the screen of a run that ended, with its status.
void plat_hold_at_exit() {}
void plat_hold_folder(const std::string&) {}
std::string plat_absolute_path(const std::string& dir) { return dir; }

void plat_exit(int status) {
    web_report_end(status);
    web_stay_ended();
    __builtin_unreachable();
}

void plat_die_of_signal(int sig) { plat_exit(128 + sig); }

std::vector<std::string> plat_pack_operands(const std::string& operand) { return {operand}; }
