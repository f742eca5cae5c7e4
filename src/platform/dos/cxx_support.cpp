// The little of the C++ runtime that the DOS program uses, with no
// exceptions and no run-time type information: std::string's members,
// instantiated here once, and what the library calls where it would throw.
#include <string>

#include "finish.h"
#include "platform/platform.h"

extern "C" {

// Static objects are never destroyed: the program ends through DOS. The
// names are the C++ ABI's.
void* __dso_handle;                                            // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
int __cxa_atexit(void (*)(void*), void*, void*) { return 0; }  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)

}  // extern "C"

// What the C++ library would throw: a program fault, not a state to go on
// from. The library calls these by their names in std.
namespace std {  // NOLINT(cert-dcl58-cpp)
[[noreturn]] static void dos_fault() { plat_exit(status_fault); }
void __throw_length_error(const char*) { dos_fault(); }
void __throw_logic_error(const char*) { dos_fault(); }
void __throw_out_of_range(const char*) { dos_fault(); }
void __throw_out_of_range_fmt(const char*, ...) { dos_fault(); }
void __throw_bad_alloc() { plat_exit(status_no_memory); }
void __throw_bad_array_new_length() { plat_exit(status_no_memory); }
}  // namespace std

template class std::basic_string<char>;
