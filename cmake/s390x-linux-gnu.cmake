# Big-endian 64-bit build for IBM Z with Debian's cross compiler
# (g++-s390x-linux-gnu); its programs run under qemu-user (qemu-user):
#   cmake -S . -B build-s390x -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(TOLVEX_TRIPLE s390x-linux-gnu)
set(TOLVEX_DEB_ARCH s390x)
set(TOLVEX_QEMU s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
