// The page's screen as standard output, standard error and the direct
// console at once, and keys from the page, in the web edition. Every
// channel is a terminal here, so their text comes rendered and is drawn in
// the order written; standard output's bytes as a redirected one would
// carry them come too, for the page's log.
#include "platform/platform.h"

#include <emscripten.h>

EM_JS(void, web_draw, (const char* p, size_t n), {
    tolvexWorker.draw(HEAPU8.subarray(p, p + n));
});
EM_JS(void, web_log, (const char* p, size_t n), {
    tolvexWorker.log(HEAPU8.subarray(p, p + n));
});
EM_JS(void, web_keys_begin, (), { tolvexWorker.keysBegin(); });
EM_JS(void, web_keys_end, (), { tolvexWorker.keysEnd(); });
EM_ASYNC_JS(int, web_read_key, (), { return await tolvexWorker.nextKey(); });

void plat_channels_open() {}

bool plat_is_terminal(PlatChannel) { return true; }

// Only for a channel that is no terminal, and here every one is.
void plat_write(PlatChannel, const char*, size_t) {}

void plat_draw(PlatChannel, const char* utf8, size_t n) { web_draw(utf8, n); }

void plat_log_stdout(const char* p, size_t n) { web_log(p, n); }

void plat_channels_close() {}

// Only keys pressed once the question is asked reach the program: the page
// sends none before it hears of the question, and what came before is
// dropped here too.
void plat_keys_begin() { web_keys_begin(); }

void plat_keys_end() { web_keys_end(); }

// The question is on the same screen as the keys.
bool plat_question_hidden() { return false; }

// A character typed, or S or N from the page's buttons; the page sends no
// function or cursor key and no key with Ctrl, Alt or Meta.
int plat_read_key() { return web_read_key(); }

// The keyboard is the page's, never in another mode.
void plat_terminal_restore() {}

// The page has no standard output.
void plat_stdout_binary() {}

bool plat_stdout_data(const uint8_t*, size_t) { return false; }
