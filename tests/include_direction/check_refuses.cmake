# Runs cmake/check_includes.cmake over the layer in layers/wrong_way.h, which
# includes the scene and Xlib beside gfx: the check must fail and name
# exactly the two wrong lines.
#   cmake -DREPOSITORY=<repository> -P tests/include_direction/check_refuses.cmake
cmake_minimum_required(VERSION 3.20)

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${REPOSITORY}/tests/include_direction -DFOLDER=layers
          -DALLOWED=layers,camera,gfx -P ${REPOSITORY}/cmake/check_includes.cmake
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
set(faults "")
if(status EQUAL 0)
  string(APPEND faults "the check passed a layer that includes the scene and Xlib\n")
endif()
foreach(expected "layers/wrong_way.h: #include \"scene/scene.h\"" "layers/wrong_way.h: #include <X11/Xlib.h>")
  string(FIND "${output}" "${expected}" at)
  if(at EQUAL -1)
    string(APPEND faults "not named: ${expected}\n")
  endif()
endforeach()
string(FIND "${output}" "gfx/surface.h" at)
if(NOT at EQUAL -1)
  string(APPEND faults "named although allowed: gfx/surface.h\n")
endif()
if(faults)
  message(FATAL_ERROR "${faults}The check said:\n${output}")
endif()
