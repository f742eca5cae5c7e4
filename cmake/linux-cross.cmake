# What the Linux cross builds share: Debian's cross compilers for
# TOLVEX_TRIPLE, the target's libraries under /usr/TOLVEX_TRIPLE, GoogleTest
# built from its sources for the target, and, for another kind of
# processor (TOLVEX_QEMU), qemu-user as the emulator that runs the tests.
# Included by the toolchain files of each target (cmake/*-linux-gnu.cmake).
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${TOLVEX_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${TOLVEX_TRIPLE}-g++)
set(CMAKE_STRIP ${TOLVEX_TRIPLE}-strip CACHE FILEPATH "")
set(CMAKE_OBJCOPY ${TOLVEX_TRIPLE}-objcopy CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${TOLVEX_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian has no GoogleTest library for the target, only its sources
# (Debian: googletest).
set(TOLVEX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources, built for the target")
# The architecture the Debian package is of.
set(TOLVEX_DEB_ARCH ${TOLVEX_DEB_ARCH} CACHE STRING "Architecture of the Debian package")

if(TOLVEX_QEMU)
  find_program(TOLVEX_QEMU_PROGRAM qemu-${TOLVEX_QEMU} NO_CMAKE_FIND_ROOT_PATH)
  if(TOLVEX_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${TOLVEX_QEMU_PROGRAM} -L /usr/${TOLVEX_TRIPLE})
  endif()
endif()
