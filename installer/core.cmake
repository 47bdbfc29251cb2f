# The bootstrapper's core. `perivox_core` is portable (no <windows.h>): the command line scan,
# the product object over an installer seam, its exception and the mode and page flows over a
# page seam; tested natively against a fake installer.
add_library(perivox_core STATIC
  startup_options.cpp
  msi_api.cpp
  msi_strings.cpp
  msi_exception.cpp
  msi_product.cpp
  setup_flows.cpp
)

kestrova_add_test(perivox_core_tests
  SOURCES
    tests/startup_options_test.cpp
    tests/msi_product_test.cpp
    tests/setup_flows_test.cpp
  LIBS perivox_core
)

if(WIN32)
  # The seam on msi.dll and the system's argument splitter.
  add_library(perivox_msi STATIC msi_api_win32.cpp startup_options_win32.cpp)
  target_link_libraries(perivox_msi PUBLIC perivox_core msi shell32)
endif()

if(WIN32)
  include(test_packages/packages.cmake)
  # Load on every package variant and the silent modes through Wine's msi.dll.
  kestrova_add_test(perivox_package_tests SOURCES tests/msi_package_test.cpp LIBS perivox_msi
                    DEPENDS perivox_test_packages TIMEOUT 120)
endif()

if(WIN32)
  # Developer tool, not shipped: the options, the loaded product and the mode as name=value lines.
  add_executable(perivox_probe tools/perivox_probe.cpp)
  target_link_options(perivox_probe PRIVATE -municode)
  target_link_libraries(perivox_probe PRIVATE perivox_msi)
  kestrova_add_test(perivox_probe_tests SOURCES tests/perivox_probe_test.cpp
                    DEPENDS perivox_probe perivox_test_packages TIMEOUT 120)
endif()

# --- the program: 32-bit as shipped, its x64 twin tested under Wine. The page look adds its
# sources with target_sources(Perivox PRIVATE ...) and its resources in look_resources.rc.
if(WIN32)
  # Common controls 6 of the program's own architecture: x86 as shipped; the x64 twin names
  # amd64, or the system would not start it.
  if(KESTROVA_WIN32)
    set(PERIVOX_ARCH x86)
  else()
    set(PERIVOX_ARCH amd64)
  endif()
  configure_file(Perivox.manifest.in ${CMAKE_CURRENT_BINARY_DIR}/Perivox.manifest @ONLY)
  set_source_files_properties(Perivox.rc PROPERTIES OBJECT_DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/Perivox.manifest)

  add_executable(Perivox WIN32
    perivox_app.cpp
    Perivox.rc
  )
  kestrova_shipped(Perivox)
  target_include_directories(Perivox PRIVATE ${CMAKE_CURRENT_BINARY_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_options(Perivox PRIVATE -municode)
  target_link_libraries(Perivox PRIVATE perivox_msi app_framework comctl32 ole32)
  target_link_libraries(Perivox PRIVATE kestrova_library_load)
endif()

if(WIN32)
  # What the file carries (manifest, strings) and what it does with a command line.
  kestrova_add_test(perivox_exe_tests SOURCES tests/perivox_exe_test.cpp DEPENDS Perivox)
endif()
