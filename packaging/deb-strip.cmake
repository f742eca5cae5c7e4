# Run by CPack on the staged tree before it makes a package: the Debian
# package's program is stripped as Debian strips its own (dh_strip), of
# the compilers' notes in .comment and .note too.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(
    COMMAND "${CPACK_TOLVEX_OBJCOPY}" --remove-section=.comment --remove-section=.note
            "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/tolvex"
    COMMAND_ERROR_IS_FATAL ANY)
  # tolvex-mount, where the build has it.
  set(tolvex_mount "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/bin/tolvex-mount")
  if(EXISTS "${tolvex_mount}")
    execute_process(
      COMMAND "${CPACK_TOLVEX_OBJCOPY}" --remove-section=.comment --remove-section=.note
              "${tolvex_mount}"
      COMMAND_ERROR_IS_FATAL ANY)
  endif()
endif()
