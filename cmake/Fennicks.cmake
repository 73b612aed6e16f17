# Shared build rules: warnings, sanitizers, and helpers for tests, benchmarks and fuzzers.

# ccache speeds rebuilds where it is installed; a fresh clone builds correctly without it.
find_program(FENNICKS_CCACHE ccache)
if(FENNICKS_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(CMAKE_C_COMPILER_LAUNCHER ${FENNICKS_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${FENNICKS_CCACHE})
endif()

add_compile_options(-Wall -Wextra -Wno-unused-parameter)
# Several rules depend on exact single-precision steps and on how NaN compares.
add_compile_options(-fno-fast-math)

if(FENNICKS_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(FENNICKS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz build needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds a subdirectory for the folder itself (when it has a CMakeLists.txt) and for
# every child folder that has one, so that new modules need no edit here.
function(fennicks_add_subdirectories dir)
  set(abs ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  if(NOT IS_DIRECTORY ${abs})
    return()
  endif()
  if(EXISTS ${abs}/CMakeLists.txt)
    add_subdirectory(${dir})
    return()
  endif()
  file(GLOB children RELATIVE ${abs} ${abs}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${abs}/${child} AND EXISTS ${abs}/${child}/CMakeLists.txt)
      add_subdirectory(${dir}/${child})
    endif()
  endforeach()
endfunction()

# fennicks_add_test(name SOURCES a.cpp b.cpp LIBS x y [LOCK resource])
# LOCK keeps the program's tests from running beside others that take the same
# resource (ctest's RESOURCE_LOCK).
function(fennicks_add_test name)
  cmake_parse_arguments(ARG "" "LOCK" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  if(ARG_LOCK)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         PROPERTIES RESOURCE_LOCK ${ARG_LOCK})
  else()
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# fennicks_add_bench(name SOURCES a.cpp LIBS x y)
function(fennicks_add_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench-bin)
endfunction()

# fennicks_add_fuzzer(name SOURCES a.cpp LIBS x y); scripts/fuzz runs every binary in fuzz-bin.
function(fennicks_add_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz-bin)
  # `fuzzers` builds the targets and only what they link, not the whole tree.
  if(NOT TARGET fuzzers)
    add_custom_target(fuzzers)
  endif()
  add_dependencies(fuzzers ${name})
endfunction()

# fennicks_fuzz_support(fs script ...): the fuzz build has no tests folder, so
# fuzz targets take the fixture libraries they link from there. List every
# library a named one links, dependencies first.
function(fennicks_fuzz_support)
  foreach(area ${ARGN})
    if(NOT TARGET test_support_${area})
      add_subdirectory(${PROJECT_SOURCE_DIR}/tests/support/${area} ${CMAKE_BINARY_DIR}/fuzz-support/${area})
    endif()
  endforeach()
endfunction()
