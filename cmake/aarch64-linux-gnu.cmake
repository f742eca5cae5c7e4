# 64-bit Arm build with Debian's cross compiler (g++-aarch64-linux-gnu); its
# programs run under qemu-user (qemu-user):
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(TOLVEX_TRIPLE aarch64-linux-gnu)
set(TOLVEX_DEB_ARCH arm64)
set(TOLVEX_QEMU aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
