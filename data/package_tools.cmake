# Read by CPack for each kind of package before it makes them: the tools
# that kind needs, each named with the Debian package that brings it.
if(CPACK_GENERATOR STREQUAL "DEB")
  # CPack reads the binary's kind with file, and its libraries' packages
  # with dpkg-shlibdeps.
  set(tools file dpkg-deb dpkg-shlibdeps)
  set(packages file dpkg dpkg-dev)
elseif(CPACK_GENERATOR STREQUAL "RPM")
  set(tools rpmbuild)
  set(packages rpm)
else()
  return()
endif()
set(missing_tools "")
set(missing_packages "")
foreach(tool package IN ZIP_LISTS tools packages)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    list(APPEND missing_tools ${tool})
    list(APPEND missing_packages ${package})
  endif()
endforeach()
if(missing_tools)
  list(REMOVE_DUPLICATES missing_packages)
  list(JOIN missing_tools ", " missing_tools)
  list(JOIN missing_packages " " missing_packages)
  message(FATAL_ERROR "Making the ${CPACK_GENERATOR} packages needs ${missing_tools}: "
    "apt install ${missing_packages} (or ./scripts/package.sh, which installs them)")
endif()
