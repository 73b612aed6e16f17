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

# Tests and fuzz targets share one build: with both on, the libraries carry the
# fuzzer's coverage hooks too, and only fuzz targets link the fuzzer's main.
if(FENNICKS_SANITIZE OR FENNICKS_FUZZ)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()

if(FENNICKS_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz build needs clang")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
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

# fennicks_add_test(name SOURCES a.cpp b.cpp LIBS x y [LOCK resource] [EACH] [SHARDS n]
#                   [ENVIRONMENT VAR=value ...])
# A test program runs as one process (sanitizer start-up is paid once, not per
# test), in n shards when SHARDS is given; GoogleTest writes one XML file per
# process under test-results/, which scripts/test-report turns into one line per
# test. EACH keeps one process per test, for suites whose tests need a fresh
# process. LOCK keeps the program's tests from running beside others that take
# the same resource (ctest's RESOURCE_LOCK).
set(FENNICKS_TEST_RESULTS ${CMAKE_BINARY_DIR}/test-results)
function(fennicks_add_test name)
  cmake_parse_arguments(ARG "EACH" "LOCK;SHARDS" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_precompile_headers(${name} REUSE_FROM fennicks_test_pch)
  # Test files parse the same engine headers again and again: compile them a few at a time.
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
  # Libraries keep caches and settings under the account's home (Mesa its
  # shaders, the sound server its cookie): folders of the program's own in the
  # build tree stand in for them.
  set(home ${CMAKE_CURRENT_BINARY_DIR}/${name}.home)
  set(props)
  if(ARG_LOCK)
    list(APPEND props RESOURCE_LOCK ${ARG_LOCK})
  endif()
  if(ARG_EACH)
    # The discovery script takes one value a property: the GL suites that run
    # this way keep only a cache.
    if(ARG_ENVIRONMENT)
      message(FATAL_ERROR "fennicks_add_test(${name}): EACH takes no ENVIRONMENT")
    endif()
    list(APPEND props ENVIRONMENT XDG_CACHE_HOME=${home}/cache)
    gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR} DISCOVERY_TIMEOUT 60
                         PROPERTIES ${props})
    return()
  endif()
  if(NOT ARG_SHARDS)
    set(ARG_SHARDS 1)
  endif()
  math(EXPR last "${ARG_SHARDS} - 1")
  foreach(shard RANGE ${last})
    set(test ${name})
    set(env XDG_CACHE_HOME=${home}/cache XDG_CONFIG_HOME=${home}/config ${ARG_ENVIRONMENT})
    if(ARG_SHARDS GREATER 1)
      set(test ${name}.${shard})
      list(APPEND env GTEST_TOTAL_SHARDS=${ARG_SHARDS} GTEST_SHARD_INDEX=${shard})
    endif()
    add_test(NAME ${test} COMMAND ${name} --gtest_output=xml:${FENNICKS_TEST_RESULTS}/${test}.xml
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    # A whole program under the sanitizers on a busy machine takes minutes, not seconds.
    set_tests_properties(${test} PROPERTIES TIMEOUT 1500 ${props})
    if(env)
      set_tests_properties(${test} PROPERTIES ENVIRONMENT "${env}")
    endif()
  endforeach()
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
