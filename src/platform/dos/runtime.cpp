// The little of the C and C++ runtimes that the program uses, for DOS,
// which has neither: memory and string functions, the number formatting of
// the console's messages, operator new over the heap between the program's
// data and its stack, and std::string's members, instantiated here once.
// Nothing throws: where the C++ library would, the program ends.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "platform/dos/dos.h"
#include "platform/platform.h"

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

// printf's conversions d, u, x, s, c and %%, with the flags - and 0, a
// width and a precision (digits or *) and the length l: what the messages
// ask for.
int vsnprintf(char* out, size_t size, const char* f, va_list ap) {
    size_t len = 0;
    auto put = [&](char c) {
        if (len + 1 < size)
            out[len] = c;
        len++;
    };
    while (*f != '\0') {
        if (*f != '%') {
            put(*f++);
            continue;
        }
        f++;
        bool left = false, zero = false;
        for (;; f++) {
            if (*f == '-')
                left = true;
            else if (*f == '0')
                zero = true;
            else
                break;
        }
        int width = 0;
        if (*f == '*') {
            width = va_arg(ap, int);
            f++;
            if (width < 0) {
                left = true;
                width = -width;
            }
        }
        while (*f >= '0' && *f <= '9')
            width = width * 10 + (*f++ - '0');
        int precision = -1;
        if (*f == '.') {
            f++;
            precision = 0;
            if (*f == '*') {
                precision = va_arg(ap, int);
                f++;
            }
            while (*f >= '0' && *f <= '9')
                precision = precision * 10 + (*f++ - '0');
        }
        bool is_long = false;
        while (*f == 'l') {
            is_long = true;
            f++;
        }
        char conv = *f != '\0' ? *f++ : '%';
        char digits[12];
        const char* text = digits;
        size_t n = 0;
        bool negative = false;
        if (conv == 'd' || conv == 'i' || conv == 'u' || conv == 'x') {
            unsigned long v;
            if (conv == 'd' || conv == 'i') {
                long s = is_long ? va_arg(ap, long) : va_arg(ap, int);
                negative = s < 0;
                v = negative ? 0UL - static_cast<unsigned long>(s) : static_cast<unsigned long>(s);
            } else {
                v = is_long ? va_arg(ap, unsigned long) : va_arg(ap, unsigned);
            }
            unsigned base = conv == 'x' ? 16 : 10;
            size_t at = sizeof digits;
            do {
                digits[--at] = "0123456789abcdef"[v % base];
                v /= base;
            } while (v > 0);
            text = digits + at;
            n = sizeof digits - at;
        } else if (conv == 's') {
            text = va_arg(ap, const char*);
            n = precision >= 0 ? strnlen(text, static_cast<size_t>(precision)) : strlen(text);
        } else if (conv == 'c') {
            digits[0] = static_cast<char>(va_arg(ap, int));
            n = 1;
        } else {
            digits[0] = conv;
            n = 1;
        }
        size_t shown = n + (negative ? 1 : 0);
        size_t pad = width > 0 && static_cast<size_t>(width) > shown ? width - shown : 0;
        bool zeros = zero && !left && conv != 's' && conv != 'c';
        if (!left && !zeros)
            for (; pad > 0; pad--)
                put(' ');
        if (negative)
            put('-');
        if (zeros)
            for (; pad > 0; pad--)
                put('0');
        for (size_t i = 0; i < n; i++)
            put(text[i]);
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

// Static objects are never destroyed: the program ends through DOS. The
// names are the C++ ABI's.
void* __dso_handle;                                            // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

// The linker's marks around the heap (com.ld).
extern char dos_heap_start[];
extern char dos_heap_end[];

}  // extern "C"

// ---- The heap: blocks in address order, each behind a header that gives
// its size and whether it is free; a block given back joins the free ones
// after it, and the first free block large enough is split for a request.
struct HeapBlock {
    uint16_t size;  // of the whole block, header included
    uint16_t free;
};

static HeapBlock* heap_first;

static HeapBlock* heap_next(HeapBlock* b) {
    return reinterpret_cast<HeapBlock*>(reinterpret_cast<char*>(b) + b->size);
}

static HeapBlock* heap_top() { return reinterpret_cast<HeapBlock*>(dos_heap_end); }

static void* heap_take(size_t n) {
    if (heap_first == nullptr) {
        heap_first = reinterpret_cast<HeapBlock*>(dos_heap_start);
        heap_first->size = static_cast<uint16_t>(reinterpret_cast<uintptr_t>(dos_heap_end) -
                                                 reinterpret_cast<uintptr_t>(dos_heap_start));
        heap_first->free = 1;
    }
    if (n > 0xF000)
        return nullptr;
    size_t need = (n + sizeof(HeapBlock) + 3) & ~size_t{3};
    for (HeapBlock* b = heap_first; b < heap_top(); b = heap_next(b)) {
        if (!b->free)
            continue;
        while (heap_next(b) < heap_top() && heap_next(b)->free)
            b->size = static_cast<uint16_t>(b->size + heap_next(b)->size);
        if (b->size < need)
            continue;
        if (b->size - need >= sizeof(HeapBlock) + 8) {
            auto* rest = reinterpret_cast<HeapBlock*>(reinterpret_cast<char*>(b) + need);
            rest->size = static_cast<uint16_t>(b->size - need);
            rest->free = 1;
            b->size = static_cast<uint16_t>(need);
        }
        b->free = 0;
        return b + 1;
    }
    return nullptr;
}

static void heap_give(void* p) {
    if (p != nullptr)
        (static_cast<HeapBlock*>(p) - 1)->free = 1;
}

// Memory that can't be had ends the run as the copy buffer's would.
void* operator new(size_t n) {
    void* p = heap_take(n);
    if (p == nullptr)
        plat_exit(4);
    return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { heap_give(p); }
void operator delete[](void* p) noexcept { heap_give(p); }
void operator delete(void* p, size_t) noexcept { heap_give(p); }
void operator delete[](void* p, size_t) noexcept { heap_give(p); }

// What the C++ library would throw: a program fault, not a state to go on
// from. The library calls these by their names in std.
namespace std {  // NOLINT(cert-dcl58-cpp)
[[noreturn]] static void dos_fault() { plat_exit(255); }
void __throw_length_error(const char*) { dos_fault(); }
void __throw_logic_error(const char*) { dos_fault(); }
void __throw_out_of_range(const char*) { dos_fault(); }
void __throw_out_of_range_fmt(const char*, ...) { dos_fault(); }
void __throw_bad_alloc() { plat_exit(4); }
void __throw_bad_array_new_length() { plat_exit(4); }
}  // namespace std

template class std::basic_string<char>;
