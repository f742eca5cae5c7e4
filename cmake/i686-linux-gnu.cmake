# 32-bit x86 build with Debian's cross compiler (g++-i686-linux-gnu); its
# programs run natively on x86-64 with the 32-bit C library (libc6-i386):
#   cmake -S . -B build-i686 -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TOLVEX_TRIPLE i686-linux-gnu)
set(TOLVEX_DEB_ARCH i386)
# No 32-bit C++ runtime is needed on the machine that runs them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static-libstdc++ -static-libgcc")
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
