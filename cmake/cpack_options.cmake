# SPDX-License-Identifier: BSL-1.0
# Read by cpack for each package it makes. A Debian package's synopsis is
# the first line of its component's description: CPack puts the project's
# summary above that line unless the summary is CPack's default.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CPACK_DEFAULT_PACKAGE_DESCRIPTION_SUMMARY}")
endif()
