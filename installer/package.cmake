# The installer's package handling: extraction of the embedded package into the temporary
# folder, the log's name and the reboot (portable, over seams), the installer message handler
# and the finish and files-in-use pages (Win32), their resources and tests.
add_library(perivox_package STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/package_extraction.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/log_file.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/reboot.cpp
)
target_link_libraries(perivox_package PUBLIC perivox_core)

kestrova_add_test(package_extraction_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/package_extraction_test.cpp
  LIBS perivox_package
)
