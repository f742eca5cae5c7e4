// A build that makes no packs knows none of -c's options, and -c itself
// says that packs are not made here.
#include "make_options.h"

#include "console/channels.h"

const char make_usage[] = "";
const char make_help[] = "";

bool make_option_takes_value(const std::string&) { return false; }

bool read_make_option(const std::vector<std::string>&, size_t*) { return false; }

Status run_make(const std::vector<std::string>&, size_t, bool) {
    out_printf("\xFE This build of Tolvex does not make packs\n");
    return status_usage;
}
