# The service's side of the members on real captures: the road through the shipped DLL under
# Wine, and the benchmark of the members built in natively.
add_library(haskeld_road STATIC tools/road_service.cpp)
target_link_libraries(haskeld_road PUBLIC fingerprint_fixtures kestrova_pgm)

if(KESTROVA_WIN64)
  # tools/wine-run.sh bin/wbf_road.exe [FOLDER]
  add_executable(wbf_road tools/wbf_road.cpp)
  target_compile_definitions(wbf_road PRIVATE KESTROVA_DATA_DIR_NATIVE="${KESTROVA_DATA_DIR_NATIVE}")
  target_link_libraries(wbf_road PRIVATE haskeld_road wbf_service_host)
  add_dependencies(wbf_road Haskeld Solmirra Brivane)
endif()

if(KESTROVA_HOST)
  add_executable(recognition_members_bench bench/recognition_members_bench.cpp)
  target_link_libraries(recognition_members_bench PRIVATE
    haskeld_core haskeld_road wbf_storage_standin vein_core kestrova_test_support benchmark::benchmark)
endif()
