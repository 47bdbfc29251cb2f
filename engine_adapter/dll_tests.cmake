# Haskeld.dll as it ships, driven under Wine by a host that plays the biometric service
# (platform/wbf/service_host): the DLL's imports of the system are replaced, the storage is
# in memory, the settings are in the prefix's registry.
if(NOT KESTROVA_WIN64)
  return()
endif()

kestrova_add_test(haskeld_dll_tests
  SOURCES
    tests/haskeld_module_test.cpp
    tests/haskeld_attach_test.cpp
    tests/haskeld_sample_test.cpp
    tests/haskeld_control_test.cpp
    tests/haskeld_lights_test.cpp
    tests/haskeld_trace_test.cpp
    tests/haskeld_verify_test.cpp
    tests/haskeld_identify_test.cpp
    tests/haskeld_stored_blob_test.cpp
    tests/haskeld_enroll_test.cpp
    tests/haskeld_real_capture_test.cpp
  LIBS wbf_service_host fingerprint_fixtures
  DEPENDS Haskeld Solmirra Brivane)
