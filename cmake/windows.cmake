# The Windows build (cmake/mingw-w64.cmake): tolvex.exe, its tests under
# Wine and the zip. Included from the top-level CMakeLists.txt.

# UTF-8 and UTF-16, which every part of the Windows platform uses, the
# window of a console made for the program alone, the packs a wildcard
# names, and the name rules of any system a file may land on.
target_sources(tolvex_core PRIVATE src/platform/windows/text.cpp
  src/platform/windows/own_console.cpp src/platform/windows/wildcards.cpp
  src/platform/portable_separators.cpp)
target_compile_definitions(tolvex_core PRIVATE _WIN32_WINNT=0x0A00)
# One file that needs no DLL beyond those of Windows itself: the C++
# runtime and the thread library are linked in.
target_link_options(tolvex PRIVATE -static)

# What Explorer's Properties and installers read from the file, through
# windres: the version resource, with the project's version and the
# copyright line of LICENSE, and the manifest (packaging/windows/).
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE TOLVEX_COPYRIGHT REGEX "^Copyright " LIMIT_COUNT 1)
if(NOT TOLVEX_COPYRIGHT)
  message(FATAL_ERROR "LICENSE has no copyright line for the version resource")
endif()
string(REPLACE "\"" "\"\"" TOLVEX_COPYRIGHT "${TOLVEX_COPYRIGHT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
set(TOLVEX_MANIFEST ${PROJECT_SOURCE_DIR}/packaging/windows/tolvex.manifest)
configure_file(packaging/windows/tolvex.rc.in ${PROJECT_BINARY_DIR}/tolvex.rc @ONLY)
target_sources(tolvex PRIVATE ${PROJECT_BINARY_DIR}/tolvex.rc)
set_property(SOURCE ${PROJECT_BINARY_DIR}/tolvex.rc APPEND PROPERTY OBJECT_DEPENDS ${TOLVEX_MANIFEST})

# The tests build GoogleTest from its sources (Debian: googletest).
set(TOLVEX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")
if(BUILD_TESTING AND EXISTS ${TOLVEX_GTEST_SOURCE}/CMakeLists.txt)
  add_subdirectory(tests/windows)
elseif(BUILD_TESTING)
  message(STATUS "No GoogleTest sources in ${TOLVEX_GTEST_SOURCE}: the tests are left out")
endif()

# ---- The zip: `cpack -G ZIP` in the build directory. The texts get CR LF
# line ends: README.txt is the Windows user's page (packaging/windows/,
# UTF-8 with its BOM, which every Notepad reads as such), LICENSE.txt the
# licence. The manual page comes as HTML.
find_program(TOLVEX_MANDOC mandoc)
if(NOT TOLVEX_MANDOC)
  message(FATAL_ERROR "mandoc is needed for the manual page in the zip (Debian: mandoc)")
endif()
set(TOLVEX_ZIP_DIR ${PROJECT_BINARY_DIR}/zip)
set(TOLVEX_README_TXT ${PROJECT_SOURCE_DIR}/packaging/windows/README.txt)
add_custom_command(OUTPUT ${TOLVEX_ZIP_DIR}/README.txt
  COMMAND ${CMAKE_COMMAND} -DIN=${TOLVEX_README_TXT}
          -DOUT=${TOLVEX_ZIP_DIR}/README.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${TOLVEX_README_TXT} ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
add_custom_command(OUTPUT ${TOLVEX_ZIP_DIR}/LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/LICENSE
          -DOUT=${TOLVEX_ZIP_DIR}/LICENSE.txt -P ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/crlf.cmake)
add_custom_command(OUTPUT ${TOLVEX_ZIP_DIR}/tolvex.html
  COMMAND ${CMAKE_COMMAND} -E make_directory ${TOLVEX_ZIP_DIR}
  COMMAND ${TOLVEX_MANDOC} -T html ${PROJECT_SOURCE_DIR}/man/tolvex.1 > ${TOLVEX_ZIP_DIR}/tolvex.html
  DEPENDS ${PROJECT_SOURCE_DIR}/man/tolvex.1)
add_custom_target(zip_texts ALL DEPENDS
  ${TOLVEX_ZIP_DIR}/README.txt ${TOLVEX_ZIP_DIR}/LICENSE.txt ${TOLVEX_ZIP_DIR}/tolvex.html)

# ---- The installer, tolvex-VERSION-win64.msi (packaging/windows/tolvex.wxs):
# the program and the zip's texts for the user who runs it, the .MOX
# association under HKCU, an entry in the Apps list. Built with msitools'
# wixl (Debian: wixl) with the rest; `cmake --build build-win --target msi`
# makes it alone.
find_program(TOLVEX_WIXL wixl)
if(TOLVEX_WIXL)
  set(TOLVEX_MSI ${PROJECT_BINARY_DIR}/tolvex-${PROJECT_VERSION}-win64.msi)
  set(TOLVEX_WXS ${PROJECT_SOURCE_DIR}/packaging/windows/tolvex.wxs)
  # One product code for each version, made from the upgrade code: the same
  # version installed again is the same product, a later one replaces it.
  string(UUID TOLVEX_PRODUCT_CODE NAMESPACE 7C99A6C3-C7CC-40F6-9D83-4D83843922CD
         NAME "tolvex ${PROJECT_VERSION} win64" TYPE SHA1 UPPER)
  add_custom_command(OUTPUT ${TOLVEX_MSI}
    COMMAND ${TOLVEX_WIXL} --arch x64 -D Version=${PROJECT_VERSION} -D ProductCode=${TOLVEX_PRODUCT_CODE}
            "-D" "Manufacturer=The Tolvex developers"
            -D BuildDir=. -D ZipDir=zip -o ${TOLVEX_MSI} ${TOLVEX_WXS}
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    DEPENDS ${TOLVEX_WXS} tolvex zip_texts
            ${TOLVEX_ZIP_DIR}/README.txt ${TOLVEX_ZIP_DIR}/LICENSE.txt ${TOLVEX_ZIP_DIR}/tolvex.html
    VERBATIM)
  add_custom_target(msi ALL DEPENDS ${TOLVEX_MSI})
  # Its tables, then installed, used and uninstalled under Wine in a prefix
  # of the test's own (tests/windows/msi_test.sh); a screenshot of the
  # console a double-click opened is kept as msi-open.png.
  if(BUILD_TESTING AND TOLVEX_WINE)
    add_test(NAME msi_package
      COMMAND sh ${PROJECT_SOURCE_DIR}/tests/windows/msi_test.sh ${TOLVEX_MSI} $<TARGET_FILE:tolvex>
              ${PROJECT_VERSION} ${PROJECT_SOURCE_DIR} ${TOLVEX_WINE} ${PROJECT_BINARY_DIR}/msi-open.png)
  endif()
else()
  message(STATUS "wixl not found (Debian: wixl): the installer is left out")
endif()

install(TARGETS tolvex RUNTIME DESTINATION .)
install(FILES ${TOLVEX_ZIP_DIR}/README.txt ${TOLVEX_ZIP_DIR}/LICENSE.txt
              ${TOLVEX_ZIP_DIR}/tolvex.html DESTINATION .)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VENDOR "The Tolvex developers")
set(CPACK_PACKAGE_FILE_NAME tolvex-${PROJECT_VERSION}-win64)
# Unpacked by Explorer into a folder named after the zip already.
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)
include(CPack)
