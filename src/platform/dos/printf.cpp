// snprintf for DOS, which has no C library, as far as its one caller, the
// console's formatter, asks of it: one number, %d, %u or %x, with l for
// long, its width as an argument (*), and - or a negative width for the
// left.
#include <cstdarg>
#include <cstddef>

extern "C" {

int vsnprintf(char* out, size_t size, const char* f, va_list ap) {
    char text[16];
    size_t at = sizeof text;
    size_t len = 0;
    auto put = [&](char c) {
        if (len + 1 < size)
            out[len] = c;
        len++;
    };
    while (*f != '\0' && *f != '%')
        put(*f++);
    if (*f == '%') {
        f++;
        bool left = *f == '-';
        if (left)
            f++;
        int width = 0;
        if (*f == '*') {
            f++;
            width = va_arg(ap, int);
            if (width < 0) {
                left = true;
                width = -width;
            }
        }
        bool is_long = *f == 'l';
        if (is_long)
            f++;
        char conv = *f;
        unsigned long v;
        bool negative = false;
        if (conv == 'd') {
            long s = is_long ? va_arg(ap, long) : va_arg(ap, int);
            negative = s < 0;
            v = negative ? 0UL - static_cast<unsigned long>(s) : static_cast<unsigned long>(s);
        } else {
            v = is_long ? va_arg(ap, unsigned long) : va_arg(ap, unsigned);
        }
        unsigned base = conv == 'x' ? 16 : 10;
        do {
            text[--at] = "0123456789abcdef"[v % base];
            v /= base;
        } while (v > 0);
        if (negative)
            text[--at] = '-';
        size_t n = sizeof text - at;
        size_t pad = static_cast<size_t>(width) > n ? static_cast<size_t>(width) - n : 0;
        if (!left)
            for (; pad > 0; pad--)
                put(' ');
        for (; at < sizeof text; at++)
            put(text[at]);
        for (; pad > 0; pad--)
            put(' ');
    }
    if (size > 0)
        out[len < size ? len : size - 1] = '\0';
    return static_cast<int>(len);
}

int snprintf(char* out, size_t size, const char* f, ...) {
    va_list ap;
    va_start(ap, f);
    int n = vsnprintf(out, size, f, ap);
    va_end(ap);
    return n;
}

}  // extern "C"
