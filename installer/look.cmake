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

# --- the page look and the progress windows (Win32), with their art made in the build
# The pages' text fields (portable): the start-up's texts use them too.
add_library(perivox_look_text STATIC ${CMAKE_CURRENT_SOURCE_DIR}/look_text.cpp)

if(WIN32)
  set(PERIVOX_LOOK_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/page_look.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/progress_dlg.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/unpack_progress.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/png_resource_bitmap.cpp
  )
  # Art drawn in the build by the host program res/PROGRAM.cpp into DIR, as target TARGET; the
  # .rc files in RESOURCES are remade when it changes. Also used by package.cmake and pages.cmake.
  function(perivox_draw_art target)
    cmake_parse_arguments(PARSE_ARGV 1 ART "" "PROGRAM;DIR;COMMENT" "OUTPUTS;RESOURCES")
    kestrova_host_program(${ART_PROGRAM} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/res/${ART_PROGRAM}.cpp)
    add_custom_command(OUTPUT ${ART_OUTPUTS}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${ART_DIR}
      COMMAND ${KESTROVA_HOST_PROGRAM_${ART_PROGRAM}} ${ART_DIR}
      DEPENDS ${KESTROVA_HOST_PROGRAM_${ART_PROGRAM}}
      COMMENT "${ART_COMMENT}"
      VERBATIM)
    add_custom_target(${target} DEPENDS ${ART_OUTPUTS})
    set_source_files_properties(${ART_RESOURCES} PROPERTIES OBJECT_DEPENDS "${ART_OUTPUTS}")
  endfunction()

  set(PERIVOX_ART_DIR ${CMAKE_CURRENT_BINARY_DIR}/look_art)
  set(PERIVOX_ART
    ${PERIVOX_ART_DIR}/background.png ${PERIVOX_ART_DIR}/program.ico ${PERIVOX_ART_DIR}/op_install.ico
    ${PERIVOX_ART_DIR}/op_remove.ico ${PERIVOX_ART_DIR}/op_repair.ico ${PERIVOX_ART_DIR}/op_modify.ico)
  perivox_draw_art(perivox_look_art PROGRAM make_look_art DIR ${PERIVOX_ART_DIR} OUTPUTS ${PERIVOX_ART}
    RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/look_resources.rc
    COMMENT "Drawing the installer's background picture and icons")

  # The program's own .rc includes look_resources.rc; its sources join the program here.
  if(TARGET Perivox)
    target_sources(Perivox PRIVATE ${PERIVOX_LOOK_SOURCES})
    target_include_directories(Perivox PRIVATE ${PERIVOX_ART_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(Perivox PRIVATE perivox_png perivox_look_text app_framework)
    add_dependencies(Perivox perivox_look_art)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Perivox.rc APPEND PROPERTY OBJECT_DEPENDS ${PERIVOX_ART})
  endif()
endif()

kestrova_add_test(page_look_text_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_look_text_test.cpp
  LIBS perivox_look_text
  TIMEOUT 60
)

if(WIN32)
  # The windows for real, on a display under Wine: a test program that carries the look's
  # sources and resources itself.
  kestrova_add_display_test(page_look_window_tests
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_look_window_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/progress_window_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_look_test_support.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_look_test.rc
      ${PERIVOX_LOOK_SOURCES}
    LIBS perivox_png perivox_look_text perivox_png_test_streams perivox_core app_framework comctl32 gdi32
    DEPENDS perivox_look_art
    TIMEOUT 120
  )
  target_include_directories(page_look_window_tests PRIVATE ${PERIVOX_ART_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/page_look_test.rc PROPERTIES OBJECT_DEPENDS "${PERIVOX_ART}")
endif()
