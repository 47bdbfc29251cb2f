# One test executable per module, one process per executable: under Wine a process start
# costs far more than a test case.
#
# kestrova_add_test(NAME SOURCES ... [LIBS ...] [DEPENDS ...] [TIMEOUT SECONDS])
#
# Every test has a time limit (default 300 s, far above what any takes today) so that a hung
# test fails the run instead of blocking it. Under Wine the watchdog of tools/wine-run.sh fires
# KESTROVA_WATCHDOG_MARGIN seconds earlier: it ends the program's Windows children too, which
# ctest's own kill would miss, and says which program hung.
set(KESTROVA_TEST_TIMEOUT 300)
set(KESTROVA_WATCHDOG_MARGIN 10)

# The test program from the arguments of kestrova_add_test; T_TIMEOUT in the caller is its limit.
macro(_kestrova_test_program name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;DEPENDS" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT ${KESTROVA_TEST_TIMEOUT})
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestrova_test_support GTest::gmock GTest::gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
endmacro()

function(kestrova_add_test name)
  _kestrova_test_program(${name} ${ARGN})
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT ${T_TIMEOUT})
  if(WIN32)
    kestrova_wine_environment(_env ${T_TIMEOUT})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${_env}" FIXTURES_REQUIRED wine)
    kestrova_skip_without_32bit(${name})
  endif()
endfunction()

# A 32-bit test on a machine that cannot run 32-bit code: tools/wine-run.sh says why and exits
# 77, which ctest counts as skipped, never as passed.
function(kestrova_skip_without_32bit name)
  if(KESTROVA_WIN32)
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
  endif()
endfunction()

# The environment of a test under Wine whose ctest limit is TIMEOUT seconds.
function(kestrova_wine_environment out timeout)
  math(EXPR _watchdog "${timeout} - ${KESTROVA_WATCHDOG_MARGIN}")
  if(_watchdog LESS 5)
    message(FATAL_ERROR "a test under Wine needs a TIMEOUT of at least 15 s, not ${timeout}")
  endif()
  set(${out} "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINE_RUN_TIMEOUT=${_watchdog}" PARENT_SCOPE)
endfunction()

if(KESTROVA_HOST)
  # Setup's handling of both layouts of apt's sources, on a made-up folder.
  add_test(NAME apt_deb_src COMMAND bash ${CMAKE_SOURCE_DIR}/tools/tests/apt_deb_src_test.sh)
  set_tests_properties(apt_deb_src PROPERTIES TIMEOUT 30)
  # The emulated 32-bit runner on this machine's image: skipped where it cannot run.
  add_test(NAME runner32 COMMAND bash ${CMAKE_SOURCE_DIR}/tools/tests/runner32_test.sh)
  set_tests_properties(runner32 PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
endif()

if(WIN32)
  # A wineserver kept alive for the whole run, stopped after it. Starting may have to make the
  # prefix first (tools/wine-run.sh bounds that at 180 s, on top of a first program).
  set(_wine_env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME wine_start COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-server.sh start)
  add_test(NAME wine_stop COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-server.sh stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${_wine_env}" TIMEOUT 600)
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${_wine_env}" TIMEOUT 60)

  # Tests of the harness itself.
  if(KESTROVA_WIN64)
    add_subdirectory(${CMAKE_SOURCE_DIR}/tools/tests ${CMAKE_BINARY_DIR}/tools/tests)
  endif()
endif()

# kestrova_add_display_test(NAME SOURCES ... [LIBS ...] [DEPENDS ...] [TIMEOUT SECONDS])
# A Windows test whose program drives windows: it runs on an X display of its own (Xvfb) in a
# Wine prefix of its own, both ended with it (tools/with-display.sh).
# Such tests take turns: they share that prefix.
function(kestrova_add_display_test name)
  if(NOT WIN32)
    return()
  endif()
  _kestrova_test_program(${name} ${ARGN})
  add_test(NAME ${name} COMMAND bash ${CMAKE_SOURCE_DIR}/tools/with-display.sh
           ${CMAKE_SOURCE_DIR}/tools/wine-run.sh $<TARGET_FILE:${name}> --gtest_color=no)
  math(EXPR _watchdog "${T_TIMEOUT} - ${KESTROVA_WATCHDOG_MARGIN}")
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin TIMEOUT ${T_TIMEOUT}
    RESOURCE_LOCK wineprefix-display
    ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix-display;WINE_RUN_TIMEOUT=${_watchdog}")
  kestrova_skip_without_32bit(${name})
endfunction()
