# The shipped 32-bit Perivox packed by the program's own pack code in an x64 tool (the 32-bit
# program cannot run here to pack itself), and its test; the tool is not shipped.
if(KESTROVA_WIN64)
  add_executable(perivox_pack_tool ${CMAKE_CURRENT_SOURCE_DIR}/tools/pack_program.cpp)
  target_link_libraries(perivox_pack_tool PRIVATE perivox_pack_win32 shell32)

  set(PERIVOX_WIN32_PROGRAM "${CMAKE_SOURCE_DIR}/build/win32/bin/Perivox.exe" CACHE FILEPATH
    "The win32 tree's Perivox.exe, packed by pack32_tests (skipped when absent)")
  kestrova_add_test(pack32_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pack32_test.cpp
    LIBS version
    DEPENDS perivox_pack_tool perivox_product
    TIMEOUT 120
  )
  set_tests_properties(pack32_tests PROPERTIES SKIP_REGULAR_EXPRESSION "\\[  SKIPPED \\]")
  target_compile_definitions(pack32_tests PRIVATE PERIVOX_WIN32_PROGRAM=L"Z:${PERIVOX_WIN32_PROGRAM}")
endif()
