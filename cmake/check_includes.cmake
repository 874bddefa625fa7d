# Fails when a file in one folder of src/ includes a header from a folder it
# may not use, or an SDL or X11 header outside src/platform/, itself or
# through a header of platform's that includes one, or platform's own X11
# headers (platform/x11_*.h) from outside it.
# Each library runs it over its own folder before it compiles, so a wrong
# include stops the build.
#
#   cmake -DSOURCE_DIR=<repository>/src -DFOLDER=layers -DALLOWED=layers,camera,gfx \
#         -P cmake/check_includes.cmake

cmake_minimum_required(VERSION 3.20)

set(SOURCE_FOLDERS app platform scene layers camera gfx)
set(WINDOW_SYSTEM_FOLDERS platform)

string(REPLACE "," ";" allowed "${ALLOWED}")
file(GLOB files "${SOURCE_DIR}/${FOLDER}/*.h" "${SOURCE_DIR}/${FOLDER}/*.cpp")
set(faults "")
foreach(file IN LISTS files)
  file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include")
  file(RELATIVE_PATH shown "${SOURCE_DIR}/.." "${file}")
  foreach(line IN LISTS includes)
    if(line MATCHES "include[ \t]*[\"<](\\.\\./)*([A-Za-z0-9_]+)/")
      set(folder "${CMAKE_MATCH_2}")
      if(folder IN_LIST SOURCE_FOLDERS AND NOT folder IN_LIST allowed)
        string(APPEND faults "\n  ${shown}: ${line}  (src/${FOLDER} may include ${ALLOWED})")
      endif()
    endif()
    if(NOT FOLDER IN_LIST WINDOW_SYSTEM_FOLDERS AND line MATCHES "include[ \t]*[\"<](SDL|X11/)")
      string(APPEND faults "\n  ${shown}: ${line}  (SDL and X11 belong in src/platform)")
    endif()
    # X11's objects (its windows, watches and connections) stay behind
    # platform's own interfaces.
    if(NOT FOLDER IN_LIST WINDOW_SYSTEM_FOLDERS AND line MATCHES "include[ \t]*\"platform/x11_")
      string(APPEND faults "\n  ${shown}: ${line}  (X11's objects stay behind src/platform's interfaces)")
    endif()
    # A header of platform's own that brings SDL or Xlib with it reaches them
    # as surely as including them.
    if(NOT FOLDER IN_LIST WINDOW_SYSTEM_FOLDERS AND line MATCHES "include[ \t]*\"(platform/[A-Za-z0-9_]+\\.h)\"")
      set(header "${SOURCE_DIR}/${CMAKE_MATCH_1}")
      if(EXISTS "${header}")
        file(STRINGS "${header}" inner REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<](SDL|X11/)")
        if(inner)
          string(APPEND faults "\n  ${shown}: ${line}  (it brings SDL or X11, which belong in src/platform)")
        endif()
      endif()
    endif()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Includes against the direction app -> scene -> layers -> camera -> gfx:${faults}")
endif()
