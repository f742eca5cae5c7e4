// Memory and string functions for DOS, which has no C library: those the
// program and the C++ library's headers call.
#include <cstddef>
#include <cstring>

extern "C" {

void* memcpy(void* d, const void* s, size_t n) noexcept {
    auto* a = static_cast<char*>(d);
    const auto* b = static_cast<const char*>(s);
    while (n--)
        *a++ = *b++;
    return d;
}

void* memmove(void* d, const void* s, size_t n) noexcept {
    auto* a = static_cast<char*>(d);
    const auto* b = static_cast<const char*>(s);
    if (a < b) {
        while (n--)
            *a++ = *b++;
    } else {
        a += n;
        b += n;
        while (n--)
            *--a = *--b;
    }
    return d;
}

void* memset(void* d, int c, size_t n) noexcept {
    auto* a = static_cast<char*>(d);
    while (n--)
        *a++ = static_cast<char>(c);
    return d;
}

int memcmp(const void* x, const void* y, size_t n) noexcept {
    const auto* a = static_cast<const unsigned char*>(x);
    const auto* b = static_cast<const unsigned char*>(y);
    for (; n > 0; n--, a++, b++)
        if (*a != *b)
            return *a - *b;
    return 0;
}

// C++'s <cstring> overloads these two on const: the C functions are
// defined under other names and given theirs.
void* c_memchr(const void* s, int c, size_t n) noexcept __asm__("memchr");
void* c_memchr(const void* s, int c, size_t n) noexcept {
    const auto* p = static_cast<const unsigned char*>(s);
    for (; n > 0; n--, p++)
        if (*p == static_cast<unsigned char>(c))
            return const_cast<unsigned char*>(p);
    return nullptr;
}

size_t strlen(const char* s) noexcept {
    size_t n = 0;
    while (s[n] != '\0')
        n++;
    return n;
}

size_t strnlen(const char* s, size_t max) noexcept {
    size_t n = 0;
    while (n < max && s[n] != '\0')
        n++;
    return n;
}

char* c_strchr(const char* s, int c) noexcept __asm__("strchr");
char* c_strchr(const char* s, int c) noexcept {
    for (;; s++) {
        if (*s == static_cast<char>(c))
            return const_cast<char*>(s);
        if (*s == '\0')
            return nullptr;
    }
}

int strcmp(const char* a, const char* b) noexcept {
    while (*a != '\0' && *a == *b) {
        a++;
        b++;
    }
    return static_cast<unsigned char>(*a) - static_cast<unsigned char>(*b);
}

}  // extern "C"
