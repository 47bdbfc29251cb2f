# The installer's package handling: extraction of the embedded package into the temporary
# folder, the log's name and the reboot (portable, over seams), the installer message handler
# and the finish and files-in-use pages (Win32), their resources and tests.
add_library(perivox_package STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/package_extraction.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/log_file.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/reboot.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/install_ui_progress.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/finish_text.cpp
)
target_link_libraries(perivox_package PUBLIC perivox_core)

kestrova_add_test(package_extraction_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_extraction_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_ui_progress_test.cpp
          ${CMAKE_CURRENT_SOURCE_DIR}/tests/finish_text_test.cpp
  LIBS perivox_package
)

if(WIN32)
  # The Win32 side: the package resource, the temporary folder and its files, the log file,
  # the real token. The restart request is the program's own source only.
  add_library(perivox_package_win32 STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/package_extraction_win32.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/log_file_win32.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/reboot_win32.cpp
  )
  target_link_libraries(perivox_package_win32 PUBLIC perivox_package app_framework advapi32)
  if(TARGET Perivox)
    target_sources(Perivox PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/reboot_restart_win32.cpp)
    target_link_libraries(Perivox PRIVATE perivox_package_win32)
  endif()
endif()

if(WIN32)
  # On the system's files under Wine, with a package resource of the test's own (a built test
  # package) and links planted on the host before each run.
  set(PERIVOX_PACKAGE_TEST_DATA ${CMAKE_CURRENT_BINARY_DIR}/package_test_data)
  file(MAKE_DIRECTORY ${PERIVOX_PACKAGE_TEST_DATA})
  file(WRITE ${PERIVOX_PACKAGE_TEST_DATA}/empty.bin "")
  string(REPEAT "0123456789abcdef" 16500 _large)  # 264000 bytes: five chunks, the last a part
  file(WRITE ${PERIVOX_PACKAGE_TEST_DATA}/large.bin "${_large}")
  kestrova_add_test(package_files_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_files_test.cpp ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_files_test.rc
    LIBS perivox_package_win32 perivox_msi
    DEPENDS perivox_test_packages
    TIMEOUT 60
  )
  target_include_directories(package_files_tests PRIVATE ${CMAKE_BINARY_DIR}/bin/test_packages ${PERIVOX_PACKAGE_TEST_DATA})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/package_files_test.rc PROPERTIES
    OBJECT_DEPENDS ${CMAKE_BINARY_DIR}/bin/test_packages/simple.msi)
  add_test(NAME package_links_plant COMMAND sh -c
    "rm -rf package_links && mkdir package_links && printf keep > package_links/target.txt && ln -s target.txt package_links/Planted.msi && ln -s target.txt package_links/Planted_7.log")
  set_tests_properties(package_links_plant PROPERTIES WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin FIXTURES_SETUP package_links)
  set_property(TEST package_files_tests APPEND PROPERTY FIXTURES_REQUIRED package_links)
endif()

if(WIN32)
  # The message handler and the finish and files-in-use pages, with their icons drawn in the
  # build; the program's own .rc includes package_resources.rc.
  set(PERIVOX_PACKAGE_UI_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/install_ui_handler.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/file_in_use.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/finish_dlg.cpp
  )
  set(PERIVOX_PACKAGE_ART_DIR ${CMAKE_CURRENT_BINARY_DIR}/package_art)
  set(PERIVOX_PACKAGE_ART
    ${PERIVOX_PACKAGE_ART_DIR}/result_succeeded.ico ${PERIVOX_PACKAGE_ART_DIR}/result_cancelled.ico
    ${PERIVOX_PACKAGE_ART_DIR}/result_interrupted.ico ${PERIVOX_PACKAGE_ART_DIR}/file_in_use.ico)
  perivox_draw_art(perivox_package_art PROGRAM make_package_icons DIR ${PERIVOX_PACKAGE_ART_DIR}
    OUTPUTS ${PERIVOX_PACKAGE_ART} RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_resources.rc
    COMMENT "Drawing the installer's result and files-in-use icons")
  if(TARGET Perivox)
    target_sources(Perivox PRIVATE ${PERIVOX_PACKAGE_UI_SOURCES})
    target_include_directories(Perivox PRIVATE ${PERIVOX_PACKAGE_ART_DIR})
    target_link_libraries(Perivox PRIVATE msi)
    add_dependencies(Perivox perivox_package_art)
  endif()
endif()

if(WIN32)
  # The handler on records made with MsiCreateRecord, and the pages, with real windows on a
  # display under Wine; the program's resources are the test's own.
  kestrova_add_display_test(install_ui_window_tests
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_ui_handler_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/finish_pages_window_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/install_ui_test.rc
      ${PERIVOX_PACKAGE_UI_SOURCES}
      ${PERIVOX_LOOK_SOURCES}
    LIBS perivox_package_win32 perivox_msi perivox_png perivox_look_text app_framework comctl32 gdi32
    DEPENDS perivox_look_art perivox_package_art perivox_test_packages
    TIMEOUT 120
  )
  target_include_directories(install_ui_window_tests PRIVATE ${PERIVOX_ART_DIR} ${PERIVOX_PACKAGE_ART_DIR})
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/install_ui_test.rc PROPERTIES
    OBJECT_DEPENDS "${PERIVOX_ART};${PERIVOX_PACKAGE_ART}")
endif()
