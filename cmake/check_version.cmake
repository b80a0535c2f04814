# SPDX-License-Identifier: BSL-1.0
# Fails unless the header's version macros, the project's version and the
# changelog's first release are the same number.
#   cmake -DSOURCE=dir -DVERSION=x.y.z -P check_version.cmake
file(READ ${SOURCE}/src/sequence_algorithms.hpp header)
foreach(part MAJOR MINOR PATCH)
  if(NOT header MATCHES "#define SEQUENCE_ALGORITHMS_VERSION_${part} ([0-9]+)")
    message(FATAL_ERROR "sequence_algorithms.hpp defines no SEQUENCE_ALGORITHMS_VERSION_${part}")
  endif()
  list(APPEND parts ${CMAKE_MATCH_1})
endforeach()
list(JOIN parts "." in_header)
file(STRINGS ${SOURCE}/CHANGELOG.md releases REGEX "^## [0-9]+\\.[0-9]+\\.[0-9]+")
list(GET releases 0 first)
string(REGEX MATCH "[0-9]+\\.[0-9]+\\.[0-9]+" in_changelog "${first}")
if(NOT in_header STREQUAL VERSION OR NOT in_changelog STREQUAL VERSION)
  message(FATAL_ERROR "versions differ: header ${in_header}, project ${VERSION}, CHANGELOG.md ${in_changelog}")
endif()
message(STATUS "version ${VERSION} everywhere")
