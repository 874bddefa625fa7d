# Fails when an object compiled under an instruction-set flag (-mavx2,
# -mfpu=neon) defines a body the linker may share with other files: a weak
# symbol, as every inline function and template with external linkage
# leaves. The linker keeps one such body for the whole program, and if it
# keeps this file's, a caller built without the flag runs instructions its
# processor may not have. Give the objects compiled without optimisation,
# where every inline function called is emitted.
#
#   cmake -DNM=<nm> -DOBJECTS=<object>,<object>... -P cmake/check_isa_linkage.cmake

cmake_minimum_required(VERSION 3.20)

string(REPLACE "," ";" objects "${OBJECTS}")
set(faults "")
foreach(object IN LISTS objects)
  execute_process(COMMAND ${NM} --defined-only -C ${object} RESULT_VARIABLE status OUTPUT_VARIABLE symbols)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${object}")
  endif()
  string(REGEX MATCHALL "[^\n]* [uVW] [^\n]*" shared "${symbols}")
  foreach(symbol IN LISTS shared)
    get_filename_component(name ${object} NAME)
    string(APPEND faults "\n  ${name}: ${symbol}")
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "Bodies compiled for one instruction set that the linker may hand to "
                      "callers built without it (give them internal linkage):${faults}")
endif()
