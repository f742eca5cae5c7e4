# tolvex-mount, the pack as a read-only folder over FUSE: a second program,
# for Linux, built where libfuse3 is there (Debian: libfuse3-dev), with its
# manual page. Without libfuse3 the configure step says it is left out.
# A build for another processor leaves it out: pkg-config would find this
# machine's libfuse3.
if(CMAKE_CROSSCOMPILING)
  return()
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(FUSE3 QUIET IMPORTED_TARGET fuse3)
endif()
if(NOT FUSE3_FOUND)
  message(STATUS "libfuse3 not found (Debian: libfuse3-dev; tools/install-deps test): "
                 "tolvex-mount is left out")
  return()
endif()

add_executable(tolvex-mount
  src/mount/main.cpp
  src/mount/folder.cpp
  src/mount/comment.cpp
  src/pack/index.cpp)
target_link_libraries(tolvex-mount PRIVATE tolvex_core PkgConfig::FUSE3)
target_link_options(tolvex-mount PRIVATE -static-libstdc++ -static-libgcc)

include(GNUInstallDirs)
install(TARGETS tolvex-mount RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/tolvex-mount.1 man/tolvex-open-folder.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The desktop's "Open as folder": mounts the pack under $XDG_RUNTIME_DIR and
# opens the folder.
install(PROGRAMS packaging/linux/tolvex-open-folder DESTINATION ${CMAKE_INSTALL_BINDIR})
# The package's library comes through dpkg-shlibdeps; fusermount3, which
# unmounts, with fuse3.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fuse3)
