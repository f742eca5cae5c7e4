# The web edition: `emcmake cmake -S . -B build-web && cmake --build build-web`
# gives build-web/tolvex.html, one page holding the program, its worker, the
# screen and the styles. Included from the top-level CMakeLists.txt.

# The separators of any system a file may land on (its name rules are every build's).
target_sources(tolvex_core PRIVATE src/platform/portable_separators.cpp)
# The CRC-32 of the zip's files.
target_sources(tolvex_core PRIVATE src/platform/web/crc32.cpp)

# The nibble swap as wasm vector operations.
target_compile_options(tolvex_core PRIVATE -msimd128)

# The program as a worker's script (tolvex.js) and its module
# (tolvex.wasm), which the page compiles once and gives to each run's
# worker; the page calls main once per worker. The waits for a key and for
# the folder's writes are plain calls for the C++ code (Asyncify).
# Before the program, in this order: the page's writers of a picked folder
# and of the zip (web/), the pack's reader and the bridge of the platform's
# calls (src/platform/web/).
set(TOLVEX_WORKER_PARTS
  ${PROJECT_SOURCE_DIR}/web/output.js ${PROJECT_SOURCE_DIR}/web/folder.js
  ${PROJECT_SOURCE_DIR}/web/zip.js ${PROJECT_SOURCE_DIR}/src/platform/web/pack.js
  ${PROJECT_SOURCE_DIR}/src/platform/web/worker.js)
set_target_properties(tolvex PROPERTIES SUFFIX .js LINK_DEPENDS "${TOLVEX_WORKER_PARTS}")
# No wait is ever reached through a call by pointer (the only function
# whose address is taken and that may wait, the handler of an ending
# signal, is never called here: no signal reaches a worker), so Asyncify
# need not make every such call ready to wait: a module a fifth smaller.
target_link_options(tolvex PRIVATE
  -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536 -sASYNCIFY_IGNORE_INDIRECT
  -sENVIRONMENT=worker -sINVOKE_RUN=0
  -sEXPORTED_RUNTIME_METHODS=callMain -sALLOW_MEMORY_GROWTH=1)
# (each --pre-js whole: CMake would drop a repeated option)
foreach(part ${TOLVEX_WORKER_PARTS})
  target_link_options(tolvex PRIVATE "SHELL:--pre-js ${part}")
endforeach()
# Debian's emcc finds its JavaScript parser, a Debian package, only through
# NODE_PATH when another Node.js runs it.
if(EXISTS /usr/share/nodejs/acorn AND NOT "$ENV{NODE_PATH}" MATCHES "/usr/share/nodejs")
  set_property(TARGET tolvex PROPERTY RULE_LAUNCH_LINK
    "${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs")
endif()

# ---- The page: tolvex.html, everything inlined (web/build.mjs), with the
# screen's library from npm at the versions web/package-lock.json pins.
find_program(TOLVEX_NODE_JS node REQUIRED NO_CMAKE_FIND_ROOT_PATH)
find_program(TOLVEX_NPM npm REQUIRED NO_CMAKE_FIND_ROOT_PATH)
set(TOLVEX_PAGE_NPM ${PROJECT_BINARY_DIR}/page-npm)
set(TOLVEX_WEB ${PROJECT_SOURCE_DIR}/web)
file(MAKE_DIRECTORY ${TOLVEX_PAGE_NPM})
# The page's script, in the parts web/build.mjs joins.
set(TOLVEX_PAGE_JS)
foreach(part early screen transcript workers where run start)
  list(APPEND TOLVEX_PAGE_JS ${TOLVEX_WEB}/page/${part}.js)
endforeach()
add_custom_command(OUTPUT ${TOLVEX_PAGE_NPM}/node_modules/.package-lock.json
  COMMAND ${CMAKE_COMMAND} -E copy ${TOLVEX_WEB}/package.json ${TOLVEX_WEB}/package-lock.json
          ${TOLVEX_PAGE_NPM}
  COMMAND ${TOLVEX_NPM} ci --omit=dev --no-audit --no-fund
  WORKING_DIRECTORY ${TOLVEX_PAGE_NPM}
  DEPENDS ${TOLVEX_WEB}/package.json ${TOLVEX_WEB}/package-lock.json
  COMMENT "The page's libraries, from web/package-lock.json")
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/tolvex.html
  COMMAND ${TOLVEX_NODE_JS} ${TOLVEX_WEB}/build.mjs $<TARGET_FILE:tolvex>
          ${TOLVEX_PAGE_NPM}/node_modules ${PROJECT_BINARY_DIR}/tolvex.html
  DEPENDS tolvex ${TOLVEX_WEB}/build.mjs ${TOLVEX_WEB}/page.html ${TOLVEX_PAGE_JS}
          ${TOLVEX_WEB}/style.css ${PROJECT_SOURCE_DIR}/sample/sample.mox
          ${TOLVEX_PAGE_NPM}/node_modules/.package-lock.json
  COMMENT "The page, build-web/tolvex.html")
add_custom_target(page ALL DEPENDS ${PROJECT_BINARY_DIR}/tolvex.html)

# ---- The site folder, build-web/site: the page as index.html with its web
# app manifest, its icons (rasterised from web/icon.svg by rsvg-convert) and
# its service worker, for any static web server (web/site.mjs).
find_program(TOLVEX_RSVG rsvg-convert REQUIRED NO_CMAKE_FIND_ROOT_PATH)
add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/site/index.html ${PROJECT_BINARY_DIR}/site/sw.js
  COMMAND ${TOLVEX_NODE_JS} ${TOLVEX_WEB}/site.mjs ${PROJECT_BINARY_DIR}/tolvex.html ${PROJECT_BINARY_DIR}/site
  DEPENDS ${PROJECT_BINARY_DIR}/tolvex.html ${TOLVEX_WEB}/site.mjs ${TOLVEX_WEB}/app.js
          ${TOLVEX_WEB}/sw.js ${TOLVEX_WEB}/icon.svg
  COMMENT "The site folder, build-web/site")
add_custom_target(site ALL DEPENDS ${PROJECT_BINARY_DIR}/site/index.html)
