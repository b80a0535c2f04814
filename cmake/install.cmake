# SPDX-License-Identifier: BSL-1.0
# Installs the program, its manual page, and the header as a CMake package:
#   find_package(shuffle_sort) and shuffle_sort::sequence_algorithms.
# Packages the installed tree with CPack as a .tar.gz and a .deb.
include(CMakePackageConfigHelpers)

set(SHUFFLE_SORT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/shuffle_sort)

install(TARGETS shuffle_sort RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS sequence_algorithms EXPORT shuffle_sort_targets)
install(FILES src/sequence_algorithms.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY src/sequence_algorithms DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES docs/shuffle_sort.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

install(EXPORT shuffle_sort_targets
  NAMESPACE shuffle_sort::
  FILE shuffle_sortTargets.cmake
  DESTINATION ${SHUFFLE_SORT_CMAKE_DIR})
configure_package_config_file(cmake/shuffle_sortConfig.cmake.in
  ${PROJECT_BINARY_DIR}/shuffle_sortConfig.cmake
  INSTALL_DESTINATION ${SHUFFLE_SORT_CMAKE_DIR})
# The package is one header: any architecture may use it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/shuffle_sortConfigVersion.cmake
  COMPATIBILITY SameMajorVersion
  ARCH_INDEPENDENT)
install(FILES
  ${PROJECT_BINARY_DIR}/shuffle_sortConfig.cmake
  ${PROJECT_BINARY_DIR}/shuffle_sortConfigVersion.cmake
  DESTINATION ${SHUFFLE_SORT_CMAKE_DIR})

set(CPACK_PACKAGE_NAME shuffle_sort)
set(CPACK_PACKAGE_VENDOR "shuffle_sort developers")
set(CPACK_PACKAGE_CONTACT "shuffle_sort developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SOURCE_GENERATOR "")
# Debian package names may not contain underscores.
set(CPACK_DEBIAN_PACKAGE_NAME shuffle-sort)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
find_program(SHUFFLE_SORT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SHUFFLE_SORT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
