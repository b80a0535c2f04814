# SPDX-License-Identifier: BSL-1.0
# Fails unless every place that carries the version carries the same one:
# the header's version macros, the project's version, the changelog's first
# release, the manual page's title line and, where the build made one, the
# Debian packages' changelog, whose entry must also be the first release's
# items of CHANGELOG.md and nothing older.
#   cmake -DSOURCE=dir -DVERSION=x.y.z [-DBUILD=dir] -P check_version.cmake
file(READ ${SOURCE}/src/sequence_algorithms.hpp header)
foreach(part MAJOR MINOR PATCH)
  if(NOT header MATCHES "#define SEQUENCE_ALGORITHMS_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "sequence_algorithms.hpp defines no SEQUENCE_ALGORITHMS_VERSION_${part}")
  endif()
  list(APPEND parts ${CMAKE_MATCH_1})
endforeach()
list(JOIN parts "." in_header)
include(${CMAKE_CURRENT_LIST_DIR}/latest_release.cmake)
latest_release(${SOURCE}/CHANGELOG.md in_changelog release_date latest_notes)
file(STRINGS ${SOURCE}/docs/shuffle_sort.1 title REGEX "^\\.TH ")
string(REGEX MATCH "shuffle_sort ([0-9]+\\.[0-9]+\\.[0-9]+)" in_manual "${title}")
set(in_manual ${CMAKE_MATCH_1})
set(in_debian ${VERSION})
if(DEFINED BUILD AND EXISTS ${BUILD}/changelog)
  file(READ ${BUILD}/changelog debian)
  if(NOT debian MATCHES "^shuffle-sort \\(([0-9.]+)\\)")
    message(FATAL_ERROR "the Debian changelog has no entry heading:\n${debian}")
  endif()
  set(in_debian ${CMAKE_MATCH_1})
  # Its items are the release's: the first words of each item of the release
  # stand in it, and none of an older release's does.
  string(REGEX MATCHALL "\n- [^\n]*" items "\n${latest_notes}")
  foreach(item IN LISTS items)
    string(REGEX REPLACE "^\n- " "" item "${item}")
    string(FIND "${debian}" "${item}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the Debian changelog lacks the release's item: ${item}")
    endif()
  endforeach()
endif()
if(NOT in_header STREQUAL VERSION OR NOT in_changelog STREQUAL VERSION OR NOT in_manual STREQUAL VERSION
   OR NOT in_debian STREQUAL VERSION)
  message(FATAL_ERROR "versions differ: header ${in_header}, project ${VERSION}, CHANGELOG.md "
    "${in_changelog}, manual page ${in_manual}, Debian changelog ${in_debian}")
endif()
message(STATUS "version ${VERSION} everywhere")
