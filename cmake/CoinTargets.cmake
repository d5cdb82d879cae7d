# One place for the flags every target is built with.
function(coin_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wsuggest-override
                                           -Wmissing-declarations -Wimplicit-fallthrough -Wcast-qual -Wformat=2
                                           -Wold-style-cast)
  if(COIN_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  # g++ 12 reports false overlaps in inlined std::string copies at -O2 (GCC bug 105329).
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(COIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=${COIN_SANITIZE} -fno-omit-frame-pointer
                                             -fno-sanitize-recover=all)
    target_link_options(${target} PRIVATE -fsanitize=${COIN_SANITIZE})
  endif()
  # The fuzzers are guided by coverage: every library they run must carry the instrumentation.
  # clang 14 cannot assemble its function-type check together with it ("Cannot represent a
  # difference across sections"), so that one check is left out of these builds.
  if(COIN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link -fno-sanitize=function)
  endif()
endfunction()

# A library made of every .cpp directly in a folder (subfolders are libraries of their own),
# linked publicly to the libraries named after the folder. Its include folder holds links to its own
# headers only, under their paths from src/ ("engine/Runtime.h"); a library sees the headers of what
# it links and nothing else, so an include across the layering fails to compile.
function(coin_folder_library name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.cpp)
  file(GLOB headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${folder}/*.h)
  file(RELATIVE_PATH within ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/${folder})
  set(include_root ${CMAKE_BINARY_DIR}/include/${name})
  file(REMOVE_RECURSE ${include_root})
  file(MAKE_DIRECTORY ${include_root}/${within})
  foreach(header ${headers})
    get_filename_component(file_name ${header} NAME)
    file(CREATE_LINK ${header} ${include_root}/${within}/${file_name} SYMBOLIC)
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC $<BUILD_INTERFACE:${include_root}>)
    target_link_libraries(${name} PUBLIC ${ARGN})
    coin_target_defaults(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE $<BUILD_INTERFACE:${include_root}>)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# A GoogleTest program made of every .cpp in a test folder; each test case is its own CTest test.
function(coin_test_folder name folder)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  coin_target_defaults(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${COIN_TEST_TIMEOUT} LABELS unit)
endfunction()
