#include "mount/comment.h"

#include "pack/names.h"

std::string comment_utf8(const std::string& stored) {
    std::string text;
    size_t i = 0;
    while (i < stored.size()) {
        size_t j = i;
        while (j < stored.size() && static_cast<unsigned char>(stored[j]) >= 0x20 &&
               stored[j] != 0x7F)
            j++;
        text += file_name_of(stored.substr(i, j - i));
        for (i = j; i < stored.size() && (static_cast<unsigned char>(stored[i]) < 0x20 ||
                                          stored[i] == 0x7F);
             i++)
            text += stored[i];
    }
    return text;
}
