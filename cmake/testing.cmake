# One test executable per module, one process per executable: under Wine a process start
# costs far more than a test case.
#
# kestrova_add_test(NAME SOURCES ... [LIBS ...] [DEPENDS ...])
function(kestrova_add_test name)
  if(KESTROVA_WIN32)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;DEPENDS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} kestrova_test_support GTest::gmock GTest::gtest_main)
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
  set_tests_properties(${name} PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  if(KESTROVA_WIN64)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix"
      FIXTURES_REQUIRED wine)
  endif()
endfunction()

if(KESTROVA_WIN64)
  # A wineserver kept alive for the whole run, stopped after it.
  set(_wine_env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix")
  add_test(NAME wine_start COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-server.sh start)
  add_test(NAME wine_stop COMMAND ${CMAKE_SOURCE_DIR}/tools/wine-server.sh stop)
  set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine ENVIRONMENT "${_wine_env}")
  set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine ENVIRONMENT "${_wine_env}")
endif()
