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

// The question's text goes to standard error; when that is not where the
// key is typed, the screen shows it too, or the user would wait for a
// question never seen.
static void say(const std::string& text, bool on_screen) {
    err_text(text.data(), text.size());
    if (on_screen)
        con_text(text.data(), text.size());
}

char ask_overwrite(const std::string& shown) {
    plat_keys_begin();
    bool on_screen = plat_question_hidden();
    say("\r\n\xAD" "El fichero " + shown + " ya existe! \xA8" "Desea sobreescribirlo? (s/n) ",
        on_screen);
    char answer = read_answer();
    plat_keys_end();
    say("\r\n", on_screen);
    return answer;
}
