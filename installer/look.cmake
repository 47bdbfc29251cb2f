# The installer's look: the PNG decoder of its page background (portable, built and tested in
# every tree), the page look and the progress windows (Win32), their resources and tests.

# --- the PNG decoder and its zlib layer: no <windows.h>
add_library(perivox_png STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/png/inflater.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/png/png_decoder.cpp
)

add_library(perivox_png_test_streams STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/png_stream_writer.cpp)

kestrova_add_test(png_decoder_tests
  SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/png_inflater_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/tests/png_decoder_test.cpp
  LIBS perivox_png perivox_png_test_streams
  TIMEOUT 60
)

if(KESTROVA_HOST)
  # The decoder against libpng and zlib (Debian's dev packages; tests only).
  find_package(PNG REQUIRED)
  find_package(ZLIB REQUIRED)
  add_library(perivox_png_libpng_writer STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/png_libpng_writer.cpp)
  target_link_libraries(perivox_png_libpng_writer PUBLIC PNG::PNG)
  kestrova_add_test(png_libpng_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/png_libpng_test.cpp
    LIBS perivox_png perivox_png_libpng_writer ZLIB::ZLIB
    TIMEOUT 60
  )
endif()

# --- the fuzz target (fuzz preset only)
add_subdirectory(${CMAKE_CURRENT_SOURCE_DIR}/png/fuzz ${CMAKE_CURRENT_BINARY_DIR}/png_fuzz)
