# The DOS program (cmake/dos-clang.cmake): TOLVEX.COM and its zip.
# Included from the top-level CMakeLists.txt.

# The start of the program, the little of the C and C++ runtimes it uses
# (memory and string functions, the number formatting of the messages, the
# heap, the C++ support), the PC's screen, the packs a wildcard names,
# its nibble swap, and the name rules of any system a file may land on,
# which DOS's own add to.
target_sources(tolvex_core PRIVATE src/platform/dos/start.cpp src/platform/dos/strings.cpp
  src/platform/dos/heap.cpp src/platform/dos/cxx_support.cpp src/platform/dos/screen.cpp
  src/platform/dos/nibbles.cpp src/platform/dos/printf.cpp src/platform/dos/wildcards.cpp
  src/platform/portable_separators.cpp)
# The runtime's own memset and memcpy must not become calls of themselves.
set_source_files_properties(src/platform/dos/strings.cpp PROPERTIES COMPILE_OPTIONS -ffreestanding)

# A flat image loaded at offset 0x100 of its segment (src/platform/dos/com.ld),
# which also says how much of the segment the stack keeps for itself. GNU ld
# collects no garbage for a flat binary output: the program is linked as ELF,
# where --gc-sections drops what nothing calls, and its bytes copied out.
set(TOLVEX_COM_LD ${PROJECT_SOURCE_DIR}/src/platform/dos/com.ld)
set(TOLVEX_COM ${PROJECT_BINARY_DIR}/TOLVEX.COM)
if(NOT CMAKE_OBJCOPY)
  message(FATAL_ERROR "TOLVEX.COM needs objcopy (binutils or llvm)")
endif()
set_target_properties(tolvex PROPERTIES OUTPUT_NAME TOLVEX SUFFIX .ELF LINK_DEPENDS ${TOLVEX_COM_LD})
# The ELF is only a step: one segment of code and data, no build ID.
target_link_options(tolvex PRIVATE -Wl,-T,${TOLVEX_COM_LD} -Wl,-Map,${PROJECT_BINARY_DIR}/TOLVEX.MAP
  -Wl,--no-warn-rwx-segments -Wl,--build-id=none)
add_custom_command(TARGET tolvex POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:tolvex> ${TOLVEX_COM}
  BYPRODUCTS ${TOLVEX_COM})

# ---- TOLVMAKE.COM, the maker of packs: the program's sources with -c's in
# place of make_options_none.cpp, DOS's side of it (maker.cpp) in place of
# the stand-in making.cpp, and a start of its own, which takes -c alone. TOLVEX.COM's segment has no room for them beside the rest.
get_target_property(tolvex_dos_sources tolvex_core SOURCES)
list(REMOVE_ITEM tolvex_dos_sources src/make_options_none.cpp src/platform/dos/making.cpp)
add_library(tolvmake_core STATIC ${tolvex_dos_sources} src/pack/make.cpp src/pack/new_pack.cpp
  src/make_options.cpp src/pack/remake_none.cpp src/platform/dos/maker.cpp)
target_include_directories(tolvmake_core PUBLIC src)
add_executable(tolvmake src/make_main.cpp)
target_link_libraries(tolvmake PRIVATE tolvmake_core)
set(TOLVMAKE_COM ${PROJECT_BINARY_DIR}/TOLVMAKE.COM)
set_target_properties(tolvmake PROPERTIES OUTPUT_NAME TOLVMAKE SUFFIX .ELF LINK_DEPENDS ${TOLVEX_COM_LD})
target_link_options(tolvmake PRIVATE -Wl,-T,${TOLVEX_COM_LD} -Wl,-Map,${PROJECT_BINARY_DIR}/TOLVMAKE.MAP
  -Wl,--no-warn-rwx-segments -Wl,--build-id=none)
add_custom_command(TARGET tolvmake POST_BUILD
  COMMAND ${CMAKE_OBJCOPY} -O binary $<TARGET_FILE:tolvmake> ${TOLVMAKE_COM}
  BYPRODUCTS ${TOLVMAKE_COM})

# ---- The zip: `cmake --build build-dos --target dos_zip` gives
# tolvex-VERSION-dos.zip, TOLVEX.COM with README.TXT and LICENSE.TXT in DOS's
# line ends (CR LF).
set(TOLVEX_DOS_ZIP_DIR ${PROJECT_BINARY_DIR}/zip)
set(TOLVEX_DOS_README ${PROJECT_SOURCE_DIR}/packaging/dos/README.TXT)
add_custom_command(OUTPUT ${TOLVEX_DOS_ZIP_DIR}/README.TXT
  COMMAND ${CMAKE_COMMAND} -DIN=${TOLVEX_DOS_README} -DOUT=${TOLVEX_DOS_ZIP_DIR}/README.TXT
          -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${TOLVEX_DOS_README} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
add_custom_command(OUTPUT ${TOLVEX_DOS_ZIP_DIR}/LICENSE.TXT
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE -DOUT=${TOLVEX_DOS_ZIP_DIR}/LICENSE.TXT
          -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
set(TOLVEX_DOS_ZIP ${PROJECT_BINARY_DIR}/tolvex-${PROJECT_VERSION}-dos.zip)
add_custom_command(OUTPUT ${TOLVEX_DOS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E copy ${TOLVEX_COM} ${TOLVEX_DOS_ZIP_DIR}/TOLVEX.COM
  COMMAND ${CMAKE_COMMAND} -E copy ${TOLVMAKE_COM} ${TOLVEX_DOS_ZIP_DIR}/TOLVMAKE.COM
  COMMAND ${CMAKE_COMMAND} -E rm -f ${TOLVEX_DOS_ZIP}
  COMMAND ${CMAKE_COMMAND} -E chdir ${TOLVEX_DOS_ZIP_DIR}
          ${CMAKE_COMMAND} -E tar cf ${TOLVEX_DOS_ZIP} --format=zip TOLVEX.COM TOLVMAKE.COM README.TXT LICENSE.TXT
  DEPENDS tolvex tolvmake ${TOLVEX_DOS_ZIP_DIR}/README.TXT ${TOLVEX_DOS_ZIP_DIR}/LICENSE.TXT)
add_custom_target(dos_zip DEPENDS ${TOLVEX_DOS_ZIP})
