#include "console/keys.h"

#include "console/channels.h"
#include "platform/platform.h"

// One key after another until S or s (si), N or n (no); no when input ends.
static Reply read_answer() {
    for (;;) {
        int c = plat_read_key();
        if (c == plat_key_end)
            return reply_keep;
        if (c == 'S' || c == 's')
            return reply_replace;
        if (c == 'N' || c == 'n')
            return reply_keep;
    }
}

// The question goes to standard error; when that is not where the key is
// typed, the screen shows it too, or the user would wait for a question
// never seen.
Reply ask_overwrite(const std::string& shown) {
    plat_keys_begin();
    bool on_screen = plat_question_hidden();
    const char* question = "\r\n\xAD" "El fichero %s ya existe! \xA8" "Desea sobreescribirlo? (s/n) ";
    err_printf(question, shown.c_str());
    if (on_screen)
        con_printf(question, shown.c_str());
    Reply answer = read_answer();
    plat_keys_end();
    err_text("\r\n", 2);
    if (on_screen)
        con_text("\r\n", 2);
    return answer;
}
