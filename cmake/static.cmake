# The program for any Linux distribution (-DTOLVEX_STATIC=ON): linked
# statically, position-independent (static-pie), so it needs nothing from
# the system, and packed with its manual page, README and LICENSE as
# tolvex-VERSION-linux-PROCESSOR.tar.gz by `cpack -G TGZ`
# (tools/static-tarballs makes both). Included from the top-level
# CMakeLists.txt in place of the installation and the Debian package.
# (the property that has CMake add its own -pie or -no-pie, either of which
# would come after it and undo it, unset)
set_property(TARGET tolvex PROPERTY POSITION_INDEPENDENT_CODE)
target_compile_options(tolvex PRIVATE -fPIE)
# In place of -static-libstdc++ and -static-libgcc, which beside it would
# have the C library linked dynamically all the same.
set_property(TARGET tolvex PROPERTY LINK_OPTIONS -static-pie)

install(TARGETS tolvex RUNTIME DESTINATION .)
install(FILES man/tolvex.1 README.md LICENSE DESTINATION .)

set(CPACK_GENERATOR TGZ)
set(CPACK_PACKAGE_NAME tolvex)
set(CPACK_PACKAGE_VENDOR "The Tolvex developers")
set(CPACK_PACKAGE_FILE_NAME tolvex-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
set(CPACK_STRIP_FILES ON)
include(CPack)
