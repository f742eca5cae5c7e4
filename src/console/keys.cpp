#include "console/keys.h"

#include "platform/platform.h"

char read_answer() {
    plat_keys_begin();
    char answer = 'n';
    for (;;) {
        int c = plat_read_key();
        if (c == plat_key_end)
            break;
        if (c == 'S' || c == 's') {
            answer = 's';
            break;
        }
        if (c == 'N' || c == 'n')
            break;
    }
    plat_keys_end();
    return answer;
}
