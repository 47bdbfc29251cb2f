# The wizard pages, the custom installation dialog and its panels. Their rules are portable
# (built and tested in every tree); the windows join the program and are tested on a display.
add_library(perivox_page_rules STATIC ${CMAKE_CURRENT_SOURCE_DIR}/page_rules.cpp)

kestrova_add_test(page_rules_tests
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tests/page_rules_test.cpp
  LIBS perivox_page_rules
  TIMEOUT 60
)
