# The installer road of tools/run.sh (tools/installer-road.sh): a program of the win64 tree
# that runs a packed bootstrapper named on its command line and prints what it left. Not shipped.
if(KESTROVA_WIN64)
  add_executable(installer_road ${CMAKE_CURRENT_SOURCE_DIR}/tools/installer_road.cpp)
  target_link_options(installer_road PRIVATE -municode)
  target_link_libraries(installer_road PRIVATE perivox_startup_driver app_framework_test_driver
    msi ole32 uuid shell32 version advapi32 user32)
endif()
