#pragma once

// Thrown by the harness's finish() with the status the program ended with.
struct Finished {
    int status;
};
