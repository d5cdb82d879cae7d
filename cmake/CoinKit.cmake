# The utility kit as a package of its own: the kit's libraries (util, storage, numeric) and what they
# stand on (the engine with its store, the platform's interfaces, and the deterministic sim backend
# that runs the engine without a window), installed with their headers and a CMake package
# configuration, so that another project can `find_package(CoinKit CONFIG REQUIRED)` and link
# CoinKit::util and the rest. Only an install of the component asks for it:
#   cmake --install <build folder> --component kit --prefix <prefix>
# The shell's own install (and its Debian package) leaves it out. docs/kit.md tells how to use it.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(COIN_KIT_INCLUDE_DIR ${CMAKE_INSTALL_INCLUDEDIR}/coin-kit)
set(COIN_KIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CoinKit)

# target: a folder library; folder: its folder; exported: its name after CoinKit::.
function(coin_kit_library target folder exported)
  set_target_properties(${target} PROPERTIES EXPORT_NAME ${exported})
  # The headers need C++20 (routines are coroutines).
  target_compile_features(${target} INTERFACE cxx_std_20)
  # One include folder holds every library's headers under their paths from src/, as the build's
  # include folders do.
  target_include_directories(${target} INTERFACE $<INSTALL_INTERFACE:${COIN_KIT_INCLUDE_DIR}>)
  # A sanitized build's libraries need the sanitizer's runtime in whatever links them.
  if(COIN_SANITIZE)
    target_link_options(${target} INTERFACE $<INSTALL_INTERFACE:-fsanitize=${COIN_SANITIZE}>)
  endif()
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  file(RELATIVE_PATH within ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/${folder})
  install(FILES ${headers} DESTINATION ${COIN_KIT_INCLUDE_DIR}/${within} COMPONENT kit EXCLUDE_FROM_ALL)
  install(TARGETS ${target} EXPORT CoinKitTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT kit
          EXCLUDE_FROM_ALL)
endfunction()

coin_kit_library(coin_platform src/platform platform)
coin_kit_library(coin_engine src/engine engine)
coin_kit_library(coin_store src/engine/store store)
coin_kit_library(coin_numeric src/numeric numeric)
coin_kit_library(coin_storage src/storage storage)
coin_kit_library(coin_util src/util util)
coin_kit_library(coin_sim src/backends/sim sim)

install(EXPORT CoinKitTargets NAMESPACE CoinKit:: DESTINATION ${COIN_KIT_CMAKE_DIR} COMPONENT kit
        EXCLUDE_FROM_ALL)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/CoinKitConfig.cmake.in
                              ${CMAKE_BINARY_DIR}/CoinKitConfig.cmake INSTALL_DESTINATION ${COIN_KIT_CMAKE_DIR})
# 0.x: a new minor version may change the kit's interfaces.
write_basic_package_version_file(${CMAKE_BINARY_DIR}/CoinKitConfigVersion.cmake VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${CMAKE_BINARY_DIR}/CoinKitConfig.cmake ${CMAKE_BINARY_DIR}/CoinKitConfigVersion.cmake
        DESTINATION ${COIN_KIT_CMAKE_DIR} COMPONENT kit EXCLUDE_FROM_ALL)
