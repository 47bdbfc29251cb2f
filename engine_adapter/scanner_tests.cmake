# The fingerprint SDK's own scanner access under Wine, against the simulated scan library: the
# SDK with the DLL's Win32 scanner calls and binding table compiled into the test.
if(KESTROVA_WIN64)
  kestrova_add_test(sdk_scanner_capture_tests
    SOURCES
      tests/sdk_scanner_capture_test.cpp
      scanner_calls_win32.cpp
      brivane_binding_win32.cpp
    LIBS fingerprint_sdk kestrova_pgm Brivane
    DEPENDS Brivane)
endif()
