# SPDX-License-Identifier: BSL-1.0
# The first release of a CHANGELOG.md: its version, its date and its notes
# (the text between its heading and the next one).
#   latest_release(path/CHANGELOG.md version_var date_var notes_var)
function(latest_release changelog version_var date_var notes_var)
  file(READ ${changelog} changes)
  if(NOT changes MATCHES "\n## ([0-9]+\\.[0-9]+\\.[0-9]+) - ([0-9-]+)\n(.*)")
    message(FATAL_ERROR "${changelog} has no release heading")
  endif()
  set(${version_var} ${CMAKE_MATCH_1} PARENT_SCOPE)
  set(${date_var} ${CMAKE_MATCH_2} PARENT_SCOPE)
  string(REGEX REPLACE "\n## .*" "" notes "${CMAKE_MATCH_3}")
  set(${notes_var} "${notes}" PARENT_SCOPE)
endfunction()
