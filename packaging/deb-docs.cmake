# Run by CPack on the staged tree before it makes a package; only the
# Debian package gets Debian's files.
if(CPACK_GENERATOR STREQUAL "DEB")
  execute_process(
    COMMAND sh "${CPACK_TOLVEX_SOURCE_DIR}/packaging/deb-docs.sh"
            "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}"
            "${CPACK_TOLVEX_SOURCE_DIR}" "${CPACK_PACKAGE_CONTACT}"
    COMMAND_ERROR_IS_FATAL ANY)
endif()
