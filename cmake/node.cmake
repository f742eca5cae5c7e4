# The program for Node.js: `emcmake cmake -S . -B build-node -DTOLVEX_NODE=ON
# && cmake --build build-node` gives build-node/tolvex.js, the command,
# and tolvex.wasm beside it; `--target npm_package` the npm package,
# build-node/tolvex-VERSION.tgz. Included from the top-level CMakeLists.txt.

# The wait at the end of a held run, the packs a wildcard names on Windows,
# and the separators of Windows, where node may run too, under a name of
# their own, the run choosing between them and those of POSIX
# (node/names.cpp).
target_sources(tolvex_core PRIVATE src/platform/node/hold.cpp src/platform/node/wildcards.cpp
  src/platform/portable_separators.cpp)
set_property(SOURCE src/platform/portable_separators.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS plat_name_separators=portable_name_separators)

# The nibble swap as wasm vector operations.
target_compile_options(tolvex_core PRIVATE -msimd128)

# A command of its own: node's calls for the files and the terminal
# (node.js, run before the program), the first line naming node. The
# module is compiled at once, at start, not through fetch().
set(TOLVEX_NODE_JS ${PROJECT_SOURCE_DIR}/src/platform/node/node.js)
set(TOLVEX_SHEBANG ${PROJECT_SOURCE_DIR}/packaging/node/shebang.js)
set_target_properties(tolvex PROPERTIES SUFFIX .js LINK_DEPENDS "${TOLVEX_NODE_JS};${TOLVEX_SHEBANG}")
target_link_options(tolvex PRIVATE
  -sENVIRONMENT=node -sFILESYSTEM=0 -sALLOW_MEMORY_GROWTH=1 -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
  -sNODEJS_CATCH_EXIT=0 -sNODEJS_CATCH_REJECTION=0 -sWASM_ASYNC_COMPILATION=0
  --pre-js ${TOLVEX_NODE_JS} --extern-pre-js ${TOLVEX_SHEBANG})
add_custom_command(TARGET tolvex POST_BUILD
  COMMAND chmod 755 $<TARGET_FILE:tolvex>)
# Debian's emcc finds its JavaScript parser, a Debian package, only through
# NODE_PATH when another Node.js runs it.
if(EXISTS /usr/share/nodejs/acorn AND NOT "$ENV{NODE_PATH}" MATCHES "/usr/share/nodejs")
  set_property(TARGET tolvex PROPERTY RULE_LAUNCH_LINK
    "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
endif()

# ---- The npm package: package.json, the command and its module, the
# package's README, the licence and the manual page, packed by npm itself.
find_program(TOLVEX_NPM npm REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(TOLVEX_NPM_DIR ${PROJECT_BINARY_DIR}/npm)
set(TOLVEX_TGZ ${PROJECT_BINARY_DIR}/tolvex-${PROJECT_VERSION}.tgz)
configure_file(packaging/node/package.json.in ${TOLVEX_NPM_DIR}/package.json @ONLY)
add_custom_command(OUTPUT ${TOLVEX_TGZ}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tolvex> $<TARGET_FILE_DIR:tolvex>/tolvex.wasm
          ${PROJECT_SOURCE_DIR}/packaging/node/README.md ${PROJECT_SOURCE_DIR}/LICENSE
          ${PROJECT_SOURCE_DIR}/man/tolvex.1 ${TOLVEX_NPM_DIR}
  COMMAND chmod 644 ${TOLVEX_NPM_DIR}/tolvex.wasm
  COMMAND ${TOLVEX_NPM} pack --pack-destination ${PROJECT_BINARY_DIR} --ignore-scripts
          --no-fund --no-audit --silent
  WORKING_DIRECTORY ${TOLVEX_NPM_DIR}
  DEPENDS tolvex ${TOLVEX_NPM_DIR}/package.json ${PROJECT_SOURCE_DIR}/packaging/node/README.md
          ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/man/tolvex.1
  COMMENT "The npm package, tolvex-${PROJECT_VERSION}.tgz")
add_custom_target(npm_package DEPENDS ${TOLVEX_TGZ})
