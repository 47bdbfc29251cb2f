# The bootstrapper's pack mode (portable, over a seam; tested natively), the program's version
# resource made in the build, and the start-up that runs one installation.
# The version block's layout, shared by pack mode and the host program that writes the block.
add_library(perivox_version_info STATIC ${CMAKE_CURRENT_SOURCE_DIR}/version_info.cpp)
add_library(perivox_pack STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pack_mode.cpp)
target_link_libraries(perivox_pack PUBLIC perivox_core perivox_version_info)

# The start-up sequence over its seams (portable), with the native table of its steps and ends.
add_library(perivox_startup STATIC ${CMAKE_CURRENT_SOURCE_DIR}/startup_sequence.cpp)
target_link_libraries(perivox_startup PUBLIC perivox_pack perivox_package perivox_look_text)
kestrova_add_test(startup_sequence_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/startup_sequence_test.cpp
  LIBS perivox_startup
  TIMEOUT 60
)

kestrova_add_test(pack_mode_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pack_mode_test.cpp
  LIBS perivox_pack
  TIMEOUT 60
)

if(WIN32)
  add_library(perivox_pack_win32 STATIC ${CMAKE_CURRENT_SOURCE_DIR}/pack_mode_win32.cpp)
  target_link_libraries(perivox_pack_win32 PUBLIC perivox_pack version)

  # The version block with rooms larger than its texts, written by a host program: a resource
  # script would cut the padded texts at their first zero.
  kestrova_host_program(make_version_info SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/res/make_version_info.cpp
                                                 ${CMAKE_CURRENT_SOURCE_DIR}/version_info.cpp)
  set(PERIVOX_VERSION_DIR ${CMAKE_CURRENT_BINARY_DIR}/version_info)
  add_custom_command(OUTPUT ${PERIVOX_VERSION_DIR}/version.bin
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PERIVOX_VERSION_DIR}
    COMMAND ${KESTROVA_HOST_PROGRAM_make_version_info} ${PERIVOX_VERSION_DIR}/version.bin
    DEPENDS ${KESTROVA_HOST_PROGRAM_make_version_info}
    COMMENT "Writing the installer's version block"
    VERBATIM)
  set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/version_info.rc PROPERTIES
    OBJECT_DEPENDS ${PERIVOX_VERSION_DIR}/version.bin INCLUDE_DIRECTORIES ${PERIVOX_VERSION_DIR})
  target_sources(Perivox PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/version_info.rc)
  set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/Perivox.rc APPEND PROPERTY OBJECT_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/startup_resources.rc ${CMAKE_CURRENT_SOURCE_DIR}/startup_resource_ids.h)
  target_include_directories(Perivox PRIVATE ${PERIVOX_VERSION_DIR})
  target_link_libraries(Perivox PRIVATE perivox_pack_win32 perivox_startup)
  target_sources(Perivox PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/startup_system_win32.cpp)
endif()

if(WIN32)
  # The program's pack mode from outside, its failure boxes answered on a display.
  add_library(perivox_startup_driver STATIC ${CMAKE_CURRENT_SOURCE_DIR}/tests/startup_test_driver.cpp)
  target_link_libraries(perivox_startup_driver PUBLIC user32)
  kestrova_add_display_test(pack_exe_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/pack_exe_test.cpp
    LIBS perivox_pack perivox_startup_driver version
    DEPENDS Perivox perivox_test_packages
    TIMEOUT 120
  )
  kestrova_add_display_test(startup_failure_tests SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/startup_failure_test.cpp
    LIBS perivox_startup_driver app_framework_test_driver msi DEPENDS Perivox perivox_test_packages TIMEOUT 180)
endif()

if(KESTROVA_WIN64)
  include(${CMAKE_CURRENT_SOURCE_DIR}/product_package/product.cmake)
endif()

if(KESTROVA_WIN64)
  # The packed product end to end, in a prefix of its own made new for every run: what was
  # installed by one run must not meet the next.
  set(_prefix ${CMAKE_BINARY_DIR}/wineprefix-product)
  kestrova_add_display_test(product_install_tests
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/product_install_test.cpp
    LIBS perivox_startup_driver msi shell32 advapi32 ole32 uuid
    DEPENDS perivox_product
    TIMEOUT 240
  )
  set_tests_properties(product_install_tests PROPERTIES RESOURCE_LOCK wineprefix-product
    ENVIRONMENT "WINEPREFIX=${_prefix};WINE_RUN_TIMEOUT=230" FIXTURES_REQUIRED product_prefix)
  add_test(NAME product_prefix_clear COMMAND ${CMAKE_COMMAND} -E rm -rf ${_prefix})
  set_tests_properties(product_prefix_clear PROPERTIES FIXTURES_SETUP product_prefix RESOURCE_LOCK wineprefix-product)
endif()
