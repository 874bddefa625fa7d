# Runs cmake/check_includes.cmake over two folders that break the direction:
# the layer in layers/wrong_way.h includes the scene and Xlib beside gfx, and
# app/wrong_way.cpp includes SDL, Xlib and platform/x11_host.h beside platform, and
# app/reaches_past.h a platform header that brings SDL (platform/sdl_access.h)
# and the camera past the scene. The check must fail
# on each and name exactly the wrong lines.
#   cmake -DREPOSITORY=<repository> -P tests/include_direction/check_refuses.cmake
cmake_minimum_required(VERSION 3.20)

set(faults "")
# expect(<folder> <allowed> <allowed header> <wrong lines>...)
function(expect folder allowed allowed_header)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${REPOSITORY}/tests/include_direction -DFOLDER=${folder}
            -DALLOWED=${allowed} -P ${REPOSITORY}/cmake/check_includes.cmake
    RESULT_VARIABLE status
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
  set(found "")
  if(status EQUAL 0)
    string(APPEND found "the check passed src/${folder}, which includes what it may not\n")
  endif()
  foreach(expected IN LISTS ARGN)
    string(FIND "${output}" "${expected}" at)
    if(at EQUAL -1)
      string(APPEND found "not named: ${expected}\n")
    endif()
  endforeach()
  string(FIND "${output}" "${allowed_header}" at)
  if(NOT at EQUAL -1)
    string(APPEND found "named although allowed: ${allowed_header}\n")
  endif()
  if(found)
    set(faults "${faults}${found}The check said of src/${folder}:\n${output}\n" PARENT_SCOPE)
  endif()
endfunction()

expect(layers "layers,camera,gfx" "gfx/surface.h"
       "layers/wrong_way.h: #include \"scene/scene.h\"" "layers/wrong_way.h: #include <X11/Xlib.h>")
expect(app "app,platform,scene,gfx" "platform/display.h"
       "app/wrong_way.cpp: #include <SDL.h>" "app/wrong_way.cpp: #include <X11/Xlib.h>"
       "app/wrong_way.cpp: #include \"platform/x11_host.h\""
       "app/reaches_past.h: #include \"camera/plate_painting.h\""
       "app/reaches_past.h: #include \"platform/sdl_access.h\"")
if(faults)
  message(FATAL_ERROR "${faults}")
endif()
