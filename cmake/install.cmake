# SPDX-License-Identifier: BSL-1.0
# Installs the program with its manual page (the component `program`), and
# the library (the component `library`): the header as a CMake package
# (find_package(shuffle_sort), shuffle_sort::sequence_algorithms) and as a
# pkg-config package (shuffle_sort), with compiled mode's static library
# (shuffle_sort::sequence_algorithms_compiled, pkg-config's
# shuffle_sort_compiled). `cmake --install build --component library`
# installs the library alone. Packages the installed tree with CPack as a
# .tar.gz, and as two Debian packages that lintian accepts: shuffle-sort,
# the program, and shuffle-sort-dev, the library.
include(CMakePackageConfigHelpers)

# The packages' maintainer, for Debian's control file and changelog.
set(CPACK_PACKAGE_CONTACT "shuffle_sort developers <shuffle-sort@users.noreply.invalid>")
find_program(SHUFFLE_SORT_GZIP gzip REQUIRED)

set(SHUFFLE_SORT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/shuffle_sort)
# Debian names the packages shuffle-sort and shuffle-sort-dev (no
# underscores), and each one's documentation folder after it.
set(SHUFFLE_SORT_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/shuffle-sort)
set(SHUFFLE_SORT_DEV_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/shuffle-sort-dev)

if(TARGET shuffle_sort)
  install(TARGETS shuffle_sort RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
  # Debian wants manual pages compressed; gzip -n keeps no time stamp, so
  # the package is the same from build to build.
  set(manual_gz ${PROJECT_BINARY_DIR}/shuffle_sort.1.gz)
  add_custom_command(OUTPUT ${manual_gz}
    COMMAND ${SHUFFLE_SORT_GZIP} -9 -n -c ${PROJECT_SOURCE_DIR}/docs/shuffle_sort.1 > ${manual_gz}
    DEPENDS ${PROJECT_SOURCE_DIR}/docs/shuffle_sort.1 VERBATIM)
  add_custom_target(shuffle_sort_manual ALL DEPENDS ${manual_gz})
  install(FILES ${manual_gz} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)
endif()
install(TARGETS shuffle_sort_sequence_algorithms EXPORT shuffle_sort_targets COMPONENT library)
if(TARGET shuffle_sort_sequence_algorithms_compiled)
  install(TARGETS shuffle_sort_sequence_algorithms_compiled EXPORT shuffle_sort_targets
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library)
endif()
install(FILES src/sequence_algorithms.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)
install(DIRECTORY src/sequence_algorithms DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT library)

# The licence, as Debian's copyright file, and the changelog, compressed as
# Debian wants it.
set(copyright ${PROJECT_BINARY_DIR}/copyright)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
file(WRITE ${copyright}
  "shuffle_sort ${PROJECT_VERSION}\n\nCopyright 2026 the shuffle_sort developers.\n\n"
  "Every file is under the Boost Software License 1.0:\n\n${license_text}")
install(FILES ${copyright} DESTINATION ${SHUFFLE_SORT_DOC_DIR} COMPONENT program)
install(FILES ${copyright} DESTINATION ${SHUFFLE_SORT_DEV_DOC_DIR} COMPONENT library)
# Debian reads the changelog of a package of its own making in its own
# format: this release's entry of CHANGELOG.md, one item a line.
include(${CMAKE_CURRENT_LIST_DIR}/latest_release.cmake)
latest_release(${PROJECT_SOURCE_DIR}/CHANGELOG.md release_version release_date release_notes)
# A semicolon would split the list of items below: it is held as a code.
string(REPLACE ";" "<semicolon>" release_notes "${release_notes}")
string(REGEX MATCHALL "\n- [^\n]*(\n  [^\n]*)*" items "\n${release_notes}")
set(entry "shuffle-sort (${PROJECT_VERSION}) unstable; urgency=medium\n\n")
foreach(item IN LISTS items)
  string(REGEX REPLACE "\n- " "  * " item "${item}")
  string(REGEX REPLACE "\n  " "\n    " item "${item}")
  string(REPLACE "<semicolon>" ";" item "${item}")
  string(APPEND entry "${item}\n")
endforeach()
execute_process(COMMAND date -u -R -d "${release_date} 12:00" OUTPUT_VARIABLE release_stamp
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(APPEND entry "\n -- ${CPACK_PACKAGE_CONTACT}  ${release_stamp}\n")
file(WRITE ${PROJECT_BINARY_DIR}/changelog "${entry}")
set(changelog_gz ${PROJECT_BINARY_DIR}/changelog.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${SHUFFLE_SORT_GZIP} -9 -n -c ${PROJECT_BINARY_DIR}/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_BINARY_DIR}/changelog VERBATIM)
add_custom_target(shuffle_sort_changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${SHUFFLE_SORT_DOC_DIR} COMPONENT program)
install(FILES ${changelog_gz} DESTINATION ${SHUFFLE_SORT_DEV_DOC_DIR} COMPONENT library)

install(EXPORT shuffle_sort_targets
  NAMESPACE shuffle_sort::
  FILE shuffle_sortTargets.cmake
  DESTINATION ${SHUFFLE_SORT_CMAKE_DIR}
  COMPONENT library)
configure_package_config_file(cmake/shuffle_sortConfig.cmake.in
  ${PROJECT_BINARY_DIR}/shuffle_sortConfig.cmake
  INSTALL_DESTINATION ${SHUFFLE_SORT_CMAKE_DIR})
# Compiled mode's library is built for one architecture, and so is the
# package that carries it.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/shuffle_sortConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/shuffle_sortConfig.cmake
  ${PROJECT_BINARY_DIR}/shuffle_sortConfigVersion.cmake
  DESTINATION ${SHUFFLE_SORT_CMAKE_DIR}
  COMPONENT library)

# pkg-config: `pkg-config --cflags shuffle_sort`. The prefix is found from
# the file's own place, so the installed tree may be moved.
set(pc_dir ${CMAKE_INSTALL_DATAROOTDIR}/pkgconfig)
file(RELATIVE_PATH pc_to_prefix /${pc_dir} /)
configure_file(cmake/shuffle_sort.pc.in ${PROJECT_BINARY_DIR}/shuffle_sort.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/shuffle_sort.pc DESTINATION ${pc_dir} COMPONENT library)
# Compiled mode's: `pkg-config --cflags --libs shuffle_sort_compiled`, beside
# the library it links, in the architecture's own folder.
if(TARGET shuffle_sort_sequence_algorithms_compiled)
  set(pc_dir ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  file(RELATIVE_PATH pc_to_prefix /${pc_dir} /)
  configure_file(cmake/shuffle_sort_compiled.pc.in ${PROJECT_BINARY_DIR}/shuffle_sort_compiled.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/shuffle_sort_compiled.pc DESTINATION ${pc_dir} COMPONENT library)
endif()

set(CPACK_PACKAGE_NAME shuffle_sort)
set(CPACK_PACKAGE_VENDOR "shuffle_sort developers")
set(CPACK_PACKAGE_DESCRIPTION
  "shuffle_sort lists the numbers 1 to count, shuffles them uniformly at random
and sorts them back, printing each stage. It is built on a header-only C++20
library of generic sequence algorithms (listing, shuffling, and a
partitioning sort with an insertion sort for short ranges).")
# One Debian package a component, each with its own synopsis, the first
# line of its description (see cmake/cpack_options.cmake); the .tar.gz
# holds both.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_options.cmake)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL program library)
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "shuffle a sequence and sort it back
${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION "C++20 sequence algorithms: listing, shuffling, sorting
The header-only C++20 library of generic sequence algorithms that
shuffle_sort is built on: listing a range as decimal text, shuffling it
uniformly at random, and a partitioning sort with an insertion sort for
short ranges, with vector kernels chosen at run time. It comes with its
CMake package and pkg-config file, and with the static library of its
compiled mode, which compiles the sort of every integer key type once.")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME shuffle-sort)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME shuffle-sort-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
# Debian package names may not contain underscores.
set(CPACK_DEBIAN_PACKAGE_NAME shuffle-sort)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
find_program(SHUFFLE_SORT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SHUFFLE_SORT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)
