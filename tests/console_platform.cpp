#include "console_platform.h"

#include "platform/platform.h"

std::string fake_screen;
size_t fake_draws;

void plat_channels_open() {}
bool plat_is_terminal(PlatChannel) { return true; }
void plat_write(PlatChannel, const char*, size_t) {}

void plat_draw(PlatChannel, const char* utf8, size_t n) {
    fake_screen.append(utf8, n);
    fake_draws++;
}

void plat_log_stdout(const char*, size_t) {}
void plat_channels_close() {}
