# The RPM's %changelog, written from the Debian changelog in data/changelog,
# so that both packages tell the same history from one file. Each Debian
# entry
#
#   ravelmoor (VERSION) DIST; urgency=U
#
#     * CHANGE
#       MORE OF IT
#
#    -- NAME <ADDRESS>  Tue, 15 Dec 2026 09:30:00 +0000
#
# becomes
#
#   * Tue Dec 15 2026 NAME <ADDRESS> - VERSION-1
#   - CHANGE
#     MORE OF IT
#
# ravelmoor_rpm_changelog(<debian changelog> <output> <newest version>) stops
# the configuration when the newest entry is not <newest version>: the
# changelog must follow project()'s version, not lag behind it.
function(ravelmoor_rpm_changelog debian_changelog output newest_version)
  file(STRINGS "${debian_changelog}" lines)
  set(text "")
  set(changes "")
  set(version "")
  set(first_version "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^ravelmoor \\(([^)]+)\\)")
      set(version "${CMAKE_MATCH_1}")
      if(first_version STREQUAL "")
        set(first_version "${version}")
      endif()
      set(changes "")
    elseif(line MATCHES "^  \\* (.*)$")
      string(APPEND changes "- ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^    (.*)$")
      string(APPEND changes "  ${CMAKE_MATCH_1}\n")
    elseif(line MATCHES "^ -- (.+>)  ([A-Z][a-z][a-z]), ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ")
      set(day "${CMAKE_MATCH_3}")
      if(day LESS 10)
        set(day "0${day}")
      endif()
      if(NOT text STREQUAL "")
        string(APPEND text "\n")
      endif()
      string(APPEND text "* ${CMAKE_MATCH_2} ${CMAKE_MATCH_4} ${day} ${CMAKE_MATCH_5} "
                        "${CMAKE_MATCH_1} - ${version}-1\n${changes}")
    endif()
  endforeach()
  if(NOT first_version STREQUAL newest_version)
    message(FATAL_ERROR "${debian_changelog}: the newest entry is for ${first_version}, "
                        "but the project's version is ${newest_version}")
  endif()
  file(WRITE "${output}" "${text}")
endfunction()
