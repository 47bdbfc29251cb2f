# Programs of the build that run on the build machine in the cross trees (icons, art, the
# version block): compiled by the host's compiler with the project's language standard and
# warnings, their header dependencies tracked.
#
# kestrova_host_program(NAME SOURCES ...): the program at ${KESTROVA_HOST_PROGRAM_<NAME>}, a file
# of the build that custom commands run and depend on.
if(WIN32)
  find_program(KESTROVA_HOST_CXX NAMES c++ g++ REQUIRED)
endif()

function(kestrova_host_program name)
  cmake_parse_arguments(PARSE_ARGV 1 H "" "" "SOURCES")
  set(_exe ${CMAKE_BINARY_DIR}/host_programs/${name})
  add_custom_command(OUTPUT ${_exe}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/host_programs
    COMMAND ${KESTROVA_HOST_CXX} -std=c++${CMAKE_CXX_STANDARD} -O2 -Wall -Wextra -Werror -I${CMAKE_SOURCE_DIR}
            -MD -MF ${_exe}.d -o ${_exe} ${H_SOURCES}
    DEPENDS ${H_SOURCES}
    DEPFILE ${_exe}.d
    COMMENT "Building the host program ${name}"
    VERBATIM)
  set(KESTROVA_HOST_PROGRAM_${name} ${_exe} PARENT_SCOPE)
endfunction()
