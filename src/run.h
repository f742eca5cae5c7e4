#pragma once

// The whole run, from the banner to the exit status; does not return.
[[noreturn]] void run_main(int argc, char** argv);
