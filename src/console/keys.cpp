#include "console/keys.h"

#include "console/channels.h"
#include "platform/platform.h"

// One key after another until S, s, N or n; 'n' when input ends.
static char read_answer() {
    for (;;) {
        int c = plat_read_key();
        if (c == plat_key_end)
            return 'n';
        if (c == 'S' || c == 's')
            return 's';
        if (c == 'N' || c == 'n')
            return 'n';
    }
}

// The question goes to standard error; when that is not where the key is
// typed, the screen shows it too, or the user would wait for a question
// never seen.
char ask_overwrite(const std::string& shown) {
    plat_keys_begin();
    bool on_screen = plat_question_hidden();
    const char* question = "\r\n\xAD" "El fichero %s ya existe! \xA8" "Desea sobreescribirlo? (s/n) ";
    err_printf(question, shown.c_str());
    if (on_screen)
        con_printf(question, shown.c_str());
    char answer = read_answer();
    plat_keys_end();
    err_text("\r\n", 2);
    if (on_screen)
        con_text("\r\n", 2);
    return answer;
}
