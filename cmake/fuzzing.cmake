# libFuzzer targets (fuzz preset: clang, the whole tree instrumented for coverage and built
# with address and undefined-behaviour sanitizers). tools/fuzz.sh reads the list of targets
# that this file writes, runs each on its seeds and keeps corpora and findings in the tree.
if(NOT KESTROVA_FUZZ)
  return()
endif()

set(KESTROVA_FUZZ_DIR ${CMAKE_BINARY_DIR}/fuzz)
set(KESTROVA_FUZZ_LIST ${KESTROVA_FUZZ_DIR}/targets.txt)
file(MAKE_DIRECTORY ${KESTROVA_FUZZ_DIR})
file(WRITE ${KESTROVA_FUZZ_LIST} "")
# Everything the fuzz script needs: the targets and their seeds.
add_custom_target(kestrova_fuzz)

# Every fuzz target stops at the first report of undefined behaviour, whatever the
# environment says, so that libFuzzer keeps the input.
set(KESTROVA_FUZZ_OPTIONS_SOURCE ${KESTROVA_FUZZ_DIR}/sanitizer_defaults.cpp)
file(WRITE ${KESTROVA_FUZZ_OPTIONS_SOURCE}
  "extern \"C\" const char* __ubsan_default_options() { return \"halt_on_error=1:print_stacktrace=1\"; }\n")

# kestrova_add_fuzzer(NAME SOURCES ... [LIBS ...] MAX_LEN n)
# One line per target in targets.txt: name and largest input in bytes. Its seeds are in
# fuzz/seeds/NAME.
function(kestrova_add_fuzzer name)
  cmake_parse_arguments(F "" "MAX_LEN" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${F_SOURCES} ${KESTROVA_FUZZ_OPTIONS_SOURCE})
  target_link_libraries(${name} PRIVATE ${F_LIBS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(kestrova_fuzz ${name})
  file(APPEND ${KESTROVA_FUZZ_LIST} "${name} ${F_MAX_LEN}\n")
endfunction()

# kestrova_add_fuzz_seeds(NAME TOOL tool)
# Runs the seed tool once after it is built: `tool DATA_DIR OUT_DIR` writes one folder of
# seeds per target under OUT_DIR, from the real captures or, without them, from synthetic
# images. The seeds stay in the build tree.
function(kestrova_add_fuzz_seeds name)
  cmake_parse_arguments(S "" "TOOL" "" ${ARGN})
  set(stamp ${KESTROVA_FUZZ_DIR}/${name}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND $<TARGET_FILE:${S_TOOL}> ${KESTROVA_DATA_DIR} ${KESTROVA_FUZZ_DIR}/seeds
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${S_TOOL}
    COMMENT "Making fuzz seeds (${name})"
    VERBATIM)
  add_custom_target(${name} DEPENDS ${stamp})
  add_dependencies(kestrova_fuzz ${name})
endfunction()
