# The engine members: `haskeld_core` is portable (no <windows.h>) and built in host and win64,
# tested natively with a fake of adapter_system.h. It leaves CurrentSystem() to whoever links
# it. `Haskeld` is the 64-bit DLL: the core plus the Win32 shell (*_win32.cpp).
add_library(haskeld_core STATIC
  member_support.cpp
  trace_gate.cpp
  sensor_control.cpp
  pipeline_members.cpp
  sample_members.cpp
  recognition_members.cpp
  engine_interface.cpp
)
target_link_libraries(haskeld_core PUBLIC haskeld_engines)

kestrova_add_test(haskeld_core_tests
  SOURCES
    tests/fake_adapter_system.cpp
    tests/trace_gate_test.cpp
    tests/sensor_control_test.cpp
    tests/adapter_members_test.cpp
    tests/engine_interface_test.cpp
  LIBS haskeld_core
)
