# The DOS program, TOLVEX.COM, with Debian's clang and GNU ld:
#   cmake -S . -B build-dos -DCMAKE_TOOLCHAIN_FILE=cmake/dos-clang.cmake
#   cmake --build build-dos
# A .COM program is 16-bit real-mode code for a 386 or later, in one 64 KiB
# segment with its data, stack and heap (cmake/dos.cmake).
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(TOLVEX_DOS ON)

find_program(TOLVEX_DOS_CXX NAMES clang++ clang++-14 REQUIRED)
set(CMAKE_CXX_COMPILER ${TOLVEX_DOS_CXX})
# No C library and no C++ runtime: src/platform/dos/ has what the program
# needs of them, with no exceptions and no run-time type information.
set(CMAKE_CXX_FLAGS_INIT "-m16 -march=i386 -fno-exceptions -fno-rtti -fno-pic \
-fno-asynchronous-unwind-tables -fno-unwind-tables -fno-stack-protector \
-ffunction-sections -fdata-sections -fno-threadsafe-statics")
# Small over fast: the program must fit its segment.
set(CMAKE_CXX_FLAGS_RELEASE "-Oz -DNDEBUG" CACHE STRING "Flags of the Release build")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m16 -nostdlib -static -fuse-ld=bfd -Wl,--gc-sections")
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
