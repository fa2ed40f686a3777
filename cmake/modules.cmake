# orvel_module(NAME SOURCES ... [DEPS ...]): a module's library target. Every header is included by
# its path from the repository root ("shared/common_kox/json.h").
function(orvel_module name)
  cmake_parse_arguments(M "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${M_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${M_DEPS})
endfunction()

# orvel_tests(NAME SOURCES ... [DEPS ...] [MAIN TARGET] [TIMEOUT SECONDS] [ENVIRONMENT ...]): one
# test program, each of its cases registered with CTest. MAIN replaces GoogleTest's own main (the
# app's tests make their Qt application first); ENVIRONMENT is set for every case.
function(orvel_tests name)
  if(NOT ORVELXR_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "MAIN;TIMEOUT" "SOURCES;DEPS;ENVIRONMENT" ${ARGN})
  if(NOT T_MAIN)
    set(T_MAIN GTest::gtest_main)
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} GTest::gmock ${T_MAIN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(T_ENVIRONMENT)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${T_ENVIRONMENT}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()

# orvel_bench(NAME SOURCES ... [DEPS ...]): one Google Benchmark program, run by scripts/bench.
function(orvel_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_DEPS} benchmark::benchmark)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
endfunction()

# orvel_glob_module(NAME DIR [EXTRA_DIRS ...] [DEPS ...] [TEST_DEPS ...]): a module whose sources
# are the .cpp files of DIR and EXTRA_DIRS (not their subfolders), with one test program made of
# the tests/*.cpp files beside them, when there are any.
function(orvel_glob_module name dir)
  cmake_parse_arguments(M "" "" "EXTRA_DIRS;DEPS;TEST_DEPS" ${ARGN})
  set(sources)
  set(tests)
  foreach(d ${dir} ${M_EXTRA_DIRS})
    file(GLOB s CONFIGURE_DEPENDS ${d}/*.cpp)
    file(GLOB t CONFIGURE_DEPENDS ${d}/tests/*.cpp)
    list(APPEND sources ${s})
    list(APPEND tests ${t})
  endforeach()
  orvel_module(${name} SOURCES ${sources} DEPS ${M_DEPS})
  if(tests)
    orvel_tests(${name}_tests SOURCES ${tests} DEPS ${name} ${M_TEST_DEPS})
  endif()
endfunction()
