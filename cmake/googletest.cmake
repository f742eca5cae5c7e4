# GoogleTest built from its sources (TOLVEX_GTEST_SOURCE) with the build's
# compiler, for the cross builds; its build names its targets as Debian's
# library does (GTest::gtest_main).
if(EXISTS ${TOLVEX_GTEST_SOURCE}/CMakeLists.txt)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(${TOLVEX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(GTest_FOUND TRUE)
else()
  message(STATUS "No GoogleTest sources in ${TOLVEX_GTEST_SOURCE} (Debian: googletest)")
  set(GTest_FOUND FALSE)
endif()
