# The x64 pack tool: the program's own pack code run on a given copy of the shipped 32-bit
# Perivox. The build packs the shipped bootstrapper with it only where 32-bit programs cannot
# run (product_package/pack_setup.sh); not shipped. Its test packs the win32 tree's program and
# checks the product's packed programs as PE32 images around their packages.
if(KESTROVA_WIN64)
  add_executable(perivox_pack_tool ${CMAKE_CURRENT_SOURCE_DIR}/tools/pack_program.cpp)
  target_link_libraries(perivox_pack_tool PRIVATE perivox_pack_win32 shell32)

  kestrova_add_test(pack32_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pack32_test.cpp
    LIBS version
    DEPENDS perivox_pack_tool perivox_product
    TIMEOUT 120
  )
  target_compile_definitions(pack32_tests PRIVATE PERIVOX_WIN32_PROGRAM=L"Z:${KESTROVA_WIN32_BIN}/Perivox.exe")
endif()
