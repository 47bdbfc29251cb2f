# The wizard pages, the custom installation dialog and its panels. Their rules are portable
# (built and tested in every tree); the windows join the program and are tested on a display.
add_library(perivox_page_rules STATIC ${CMAKE_CURRENT_SOURCE_DIR}/page_rules.cpp)

kestrova_add_test(page_rules_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_rules_test.cpp
  LIBS perivox_page_rules
  TIMEOUT 60
)

if(WIN32)
  set(PERIVOX_PAGES_SOURCES
    ${CMAKE_CURRENT_SOURCE_DIR}/license_page.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/setup_type_page.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/welcome_page.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/maintenance_page.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/custom_product_dlg.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/component_panel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/install_folder_panel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/folder_browser.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/start_menu_panel.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/wizard_pages.cpp
  )
  # The pages' icons, drawn in the build.
  set(PERIVOX_PAGES_ART_DIR ${CMAKE_CURRENT_BINARY_DIR}/pages_art)
  set(PERIVOX_PAGES_ART
    ${PERIVOX_PAGES_ART_DIR}/page_license.ico ${PERIVOX_PAGES_ART_DIR}/page_setup.ico
    ${PERIVOX_PAGES_ART_DIR}/page_components.ico ${PERIVOX_PAGES_ART_DIR}/page_folder.ico
    ${PERIVOX_PAGES_ART_DIR}/page_start_menu.ico ${PERIVOX_PAGES_ART_DIR}/page_maintenance.ico
    ${PERIVOX_PAGES_ART_DIR}/tree_folder.ico)
  perivox_draw_art(perivox_pages_art PROGRAM make_pages_art DIR ${PERIVOX_PAGES_ART_DIR} OUTPUTS ${PERIVOX_PAGES_ART}
    RESOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pages_resources.rc
    COMMENT "Drawing the wizard pages' icons")

  # The program's own .rc includes pages_resources.rc; its sources join the program here.
  if(TARGET Perivox)
    target_sources(Perivox PRIVATE ${PERIVOX_PAGES_SOURCES})
    target_include_directories(Perivox PRIVATE ${PERIVOX_PAGES_ART_DIR})
    target_link_libraries(Perivox PRIVATE perivox_page_rules shell32 ole32 comctl32)
    add_dependencies(Perivox perivox_pages_art)
    set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Perivox.rc APPEND PROPERTY OBJECT_DEPENDS "${PERIVOX_PAGES_ART}")
  endif()
endif()

if(WIN32)
  # A start menu on disk for the folder tree: nested folders, a file, and a host symlink that
  # points back up (a cycle the walk must not follow).
  set(PAGES_START_MENU ${CMAKE_CURRENT_BINARY_DIR}/pages_start_menu)
  add_custom_command(OUTPUT ${PAGES_START_MENU}/made
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${PAGES_START_MENU}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PAGES_START_MENU}/Programs/A/B ${PAGES_START_MENU}/Programs/C
            ${PAGES_START_MENU}/Programs/Product
    COMMAND ${CMAKE_COMMAND} -E touch ${PAGES_START_MENU}/Programs/A/readme.lnk
    COMMAND ${CMAKE_COMMAND} -E create_symlink .. ${PAGES_START_MENU}/Programs/A/B/up
    COMMAND ${CMAKE_COMMAND} -E touch ${PAGES_START_MENU}/made
    COMMENT "Laying out a start menu with a link cycle for the page tests"
    VERBATIM)
  add_custom_target(pages_start_menu DEPENDS ${PAGES_START_MENU}/made)

  # Every page, the custom dialog and its panels as real windows, driven by control ids.
  kestrova_add_display_test(pages_window_tests
    SOURCES
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/pages_window_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/custom_dialog_test.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/pages_test_driver.cpp
      ${CMAKE_CURRENT_SOURCE_DIR}/tests/pages_test.rc
      ${CMAKE_CURRENT_SOURCE_DIR}/page_look.cpp
      ${PERIVOX_PAGES_SOURCES}
    LIBS perivox_page_rules perivox_look_text perivox_core app_framework app_framework_test_driver comctl32 gdi32
         shell32 ole32 uuid
    DEPENDS perivox_look_art perivox_pages_art pages_start_menu
    TIMEOUT 120
  )
  target_include_directories(pages_window_tests PRIVATE ${PERIVOX_ART_DIR} ${PERIVOX_PAGES_ART_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_definitions(pages_window_tests PRIVATE "PAGES_START_MENU=\"${PAGES_START_MENU}\"")
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/tests/pages_test.rc PROPERTIES
    OBJECT_DEPENDS "${PERIVOX_ART};${PERIVOX_PAGES_ART}")
endif()
