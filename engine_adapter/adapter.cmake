# The engine members: `haskeld_core` is portable (no <windows.h>) and built in host and win64,
# tested natively with a fake of adapter_system.h. It leaves CurrentSystem() to whoever links
# it. `Haskeld` is the 64-bit DLL: the core plus the Win32 shell (*_win32.cpp).
add_library(haskeld_core STATIC
  adapter_context.cpp
  member_support.cpp
  trace_gate.cpp
  sensor_control.cpp
  pipeline_members.cpp
  sample_members.cpp
  recognition_members.cpp
  stored_template.cpp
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
    tests/stored_template_test.cpp
    tests/stored_records.cpp
    tests/verification_members_test.cpp
    tests/enrollment_members_test.cpp
  LIBS haskeld_core wbf_storage_standin
)

if(KESTROVA_WIN64)
  # Imports SolmirraMatchTemplates by ordinal 102: Solmirra's own import library would import
  # it by name.
  set(_solmirra_ordinals ${CMAKE_CURRENT_BINARY_DIR}/libsolmirra_ordinals.a)
  add_custom_command(
    OUTPUT ${_solmirra_ordinals}
    COMMAND ${CMAKE_DLLTOOL} -d ${CMAKE_CURRENT_SOURCE_DIR}/solmirra_ordinals.def -l ${_solmirra_ordinals}
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/solmirra_ordinals.def
    COMMENT "Import library of Solmirra.dll by ordinal"
    VERBATIM)
  add_custom_target(solmirra_ordinals DEPENDS ${_solmirra_ordinals})

  add_library(Haskeld SHARED
    dll_main_win32.cpp
    adapter_system_win32.cpp
    settings_store_win32.cpp
    vein_sdk_calls_win32.cpp
    trace_provider_win32.cpp
    brivane_binding_win32.cpp
    scanner_calls_win32.cpp
    Haskeld.def
  )
  kestrova_shipped(Haskeld)
  set_target_properties(Haskeld PROPERTIES PREFIX "" OUTPUT_NAME Haskeld)
  target_link_libraries(Haskeld PRIVATE haskeld_core haskeld_engines fingerprint_sdk Brivane
                        ${_solmirra_ordinals} advapi32)
  # Solmirra.dll beside it: the DLL does not load without it.
  add_dependencies(Haskeld solmirra_ordinals Solmirra)
endif()
