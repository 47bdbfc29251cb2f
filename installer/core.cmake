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

if(KESTROVA_WIN64)
  include(test_packages/packages.cmake)
  # Load on every package variant and the silent modes through Wine's msi.dll.
  kestrova_add_test(perivox_package_tests SOURCES tests/msi_package_test.cpp LIBS perivox_msi
                    DEPENDS perivox_test_packages TIMEOUT 120)
endif()

if(KESTROVA_WIN64)
  # Developer tool, not shipped: the options, the loaded product and the mode as name=value lines.
  add_executable(perivox_probe tools/perivox_probe.cpp)
  target_link_options(perivox_probe PRIVATE -municode)
  target_link_libraries(perivox_probe PRIVATE perivox_msi)
  kestrova_add_test(perivox_probe_tests SOURCES tests/perivox_probe_test.cpp
                    DEPENDS perivox_probe perivox_test_packages TIMEOUT 120)
endif()
