# The hardening Debian gives its own packages (dpkg-buildflags with
# hardening=+all): fortified C library calls, the strong stack protector,
# format checks, a position-independent program, and relocations made
# read-only after an immediate binding (full RELRO); on x86, control-flow
# protection (CET) as well. For every Linux build, the Debian package and
# the static programs included.
option(TOLVEX_HARDEN "Build with the hardening flags of Debian's packages" ON)
if(NOT TOLVEX_HARDEN)
  return()
endif()

set(CMAKE_POSITION_INDEPENDENT_CODE ON)
include(CheckPIESupported)
check_pie_supported()
# The program's library is built as position-independent as a shared one
# would be (-fPIC); within a program nothing can take the place of its
# functions, so calls among them stay direct and inlined, as in -fPIE code.
add_compile_options(-fno-semantic-interposition)

add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
# The fortified calls need the optimizer, which a Debug build is without.
add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
add_link_options(-Wl,-z,relro -Wl,-z,now)
# Asked of the compiler, which knows its target (x86 only) better than the
# build's idea of the processor does.
include(CheckCXXCompilerFlag)
check_cxx_compiler_flag(-fcf-protection TOLVEX_HAS_CF_PROTECTION)
if(TOLVEX_HAS_CF_PROTECTION)
  add_compile_options(-fcf-protection)
endif()
