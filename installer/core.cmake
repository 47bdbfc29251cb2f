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
