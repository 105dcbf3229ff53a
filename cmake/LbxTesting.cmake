# GoogleTest is compiled from the sources Debian's googletest package ships, for the
# native and the Windows build alike, so both run the same test framework.
set(LBX_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources")

macro(lbx_enable_googletest)
  if(NOT TARGET gtest)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory(${LBX_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endmacro()

# Every test runs under a fixed time zone (UTC+3, no daylight saving), so that
# local-time conversions are checked against known offsets on every machine.
set(LBX_TEST_TIMEZONE "LBX-3" CACHE STRING "TZ for the tests")

# A GoogleTest program. Natively every test case becomes a CTest test; in the
# Windows build the program runs as one CTest test under Wine. COMPUTE_SOURCES
# (a subset of SOURCES) are test files that do heavy work of their own, such as
# a reference model: they keep the build's optimisation.
function(lbx_add_test_program name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBRARIES;COMPUTE_SOURCES" ${ARGN})
  lbx_enable_googletest()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES} gtest gtest_main)
  target_compile_definitions(${name} PRIVATE LBX_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
                                             LBX_TEST_SIGNING_DIR="${LBX_SIGNING_DIR}"
                                             LBX_TEST_ROOT_KEY="${LBX_TEST_ROOT_KEY}")
  lbx_target_warnings(${name})
  # Test files cost the compiler far more than the code they test: GoogleTest's
  # header is read once per program instead of once per file, and test code is not
  # optimised (the code under test keeps the build's flags in its libraries). A
  # precompiled header only serves files compiled with its flags, so the compute
  # sources do without it.
  target_precompile_headers(${name} PRIVATE <gtest/gtest.h> <algorithm> <cstdint> <cstring> <random> <string> <vector>)
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_compile_options(${name} PRIVATE -O0)
    if(T_COMPUTE_SOURCES)
      set_source_files_properties(${T_COMPUTE_SOURCES} TARGET_DIRECTORY ${name}
                                  PROPERTIES SKIP_PRECOMPILE_HEADERS ON COMPILE_OPTIONS -O2)
    endif()
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "TZ=${LBX_TEST_TIMEZONE}")
  else()
    include(GoogleTest)
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
                         PROPERTIES ENVIRONMENT "TZ=${LBX_TEST_TIMEZONE}")
  endif()
endfunction()
