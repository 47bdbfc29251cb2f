# The two recognition engines: portable (no <windows.h>), built in host and win64. The DLL gives
# them the registry and the vein SDK through the seams of engine_settings.h and
# vein_sdk_calls.h; the library itself never links the vein SDK, which the DLL reaches only by
# ordinal.
add_library(haskeld_engines STATIC
  engine_settings.cpp
  vein_engine.cpp
  fingerprint_engine.cpp
)
target_link_libraries(haskeld_engines PUBLIC fingerprint_sdk)

# The vein SDK's core and fixtures serve the test's stand-in of the two vein calls only.
kestrova_add_test(haskeld_engine_tests
  SOURCES
    tests/engine_settings_test.cpp
    tests/vein_engine_test.cpp
    tests/fingerprint_engine_test.cpp
  LIBS haskeld_engines fingerprint_fixtures vein_core vein_fixtures
)
