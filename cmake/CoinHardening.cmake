# The hardening Debian gives its own packages, for optimised builds (release, package): buffer checks
# of the C library's string and memory functions (_FORTIFY_SOURCE, which needs optimisation), stack
# canaries and stack-clash probes, control-flow protection, a position-independent program and a
# relocation table made read-only once loaded. The debug, sanitizer and fuzzing builds go without it.
option(COIN_HARDEN "Build optimised builds with the hardening flags" ON)
if(COIN_HARDEN AND NOT COIN_SANITIZE AND NOT COIN_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection
                      -fcf-protection)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
