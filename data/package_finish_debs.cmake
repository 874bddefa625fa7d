# Run by CPack after it has made the Debian packages, to mend two fields of
# their control files that CPack gets wrong or cannot write:
# - Installed-Size: CPack sizes a package by following its links, so the
#   hosts' two links to the program counted as two more copies of it. It is
#   worked out again as dpkg-gencontrol does: each file's size in KiB,
#   rounded up, a link or a directory 1 KiB.
# - Multi-Arch: foreign on a package for every architecture (the painting's),
#   without which dpkg takes "all" for the machine's own architecture, and a
#   program package of another architecture (arm64 beside amd64) could not
#   depend on it.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(RAVELMOOR_DPKG_DEB dpkg-deb)
if(NOT RAVELMOOR_DPKG_DEB)
  message(WARNING "dpkg-deb is missing: the packages keep CPack's Installed-Size")
  return()
endif()

foreach(package ${CPACK_PACKAGE_FILES})
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  get_filename_component(name "${package}" NAME_WE)
  set(tree "${CPACK_TOPLEVEL_DIRECTORY}/installed_size/${name}")
  file(REMOVE_RECURSE "${tree}")
  file(MAKE_DIRECTORY "${tree}")
  execute_process(COMMAND "${RAVELMOOR_DPKG_DEB}" --raw-extract "${package}" "${tree}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --raw-extract ${package} failed")
  endif()

  file(GLOB_RECURSE entries LIST_DIRECTORIES true RELATIVE "${tree}" "${tree}/*")
  set(kib 0)
  foreach(entry ${entries})
    if(entry MATCHES "^DEBIAN(/|$)")
      continue()
    endif()
    if(IS_SYMLINK "${tree}/${entry}" OR IS_DIRECTORY "${tree}/${entry}")
      math(EXPR kib "${kib} + 1")
    else()
      file(SIZE "${tree}/${entry}" bytes)
      math(EXPR kib "${kib} + (${bytes} + 1023) / 1024")
    endif()
  endforeach()

  file(READ "${tree}/DEBIAN/control" control)
  string(REGEX REPLACE "\nInstalled-Size: [0-9]+\n" "\nInstalled-Size: ${kib}\n" control "${control}")
  # (CPack writes Architecture first, on the control file's first line.)
  if(control MATCHES "(^|\n)Architecture: all\n" AND NOT control MATCHES "(^|\n)Multi-Arch:")
    string(REGEX REPLACE "(^|\n)Architecture: all\n" "\\1Architecture: all\nMulti-Arch: foreign\n"
      control "${control}")
  endif()
  file(WRITE "${tree}/DEBIAN/control" "${control}")
  execute_process(
    COMMAND "${RAVELMOOR_DPKG_DEB}" --root-owner-group -Z${CPACK_DEBIAN_COMPRESSION_TYPE} --build
            "${tree}" "${package}"
    OUTPUT_QUIET RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "dpkg-deb --build ${package} failed")
  endif()
  file(REMOVE_RECURSE "${tree}")
endforeach()
