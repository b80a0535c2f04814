# SPDX-License-Identifier: BSL-1.0
# Installs a build tree into PREFIX and checks what lands there: the program
# (run once, through EMULATOR under a cross build), the manual page, the
# CMake package, compiled mode's library, and the umbrella header with
# every header beside it. Then installs the library's component alone, and
# checks that it holds the library and not the program.
#   cmake -DBUILD=dir -DSOURCE=dir -DPREFIX=dir -DBINDIR=.. -DINCLUDEDIR=..
#         -DMANDIR=.. -DLIBDIR=.. [-DEMULATOR=command;args] -P check_install.cmake
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)

set(expected
  ${BINDIR}/shuffle_sort
  ${MANDIR}/man1/shuffle_sort.1.gz
  share/doc/shuffle-sort/copyright
  share/doc/shuffle-sort/changelog.gz
  share/pkgconfig/shuffle_sort.pc
  ${INCLUDEDIR}/sequence_algorithms.hpp
  ${LIBDIR}/cmake/shuffle_sort/shuffle_sortConfig.cmake
  ${LIBDIR}/cmake/shuffle_sort/shuffle_sortConfigVersion.cmake
  ${LIBDIR}/cmake/shuffle_sort/shuffle_sortTargets.cmake
  ${LIBDIR}/libsequence_algorithms.a
  ${LIBDIR}/pkgconfig/shuffle_sort_compiled.pc
  share/doc/shuffle-sort-dev/copyright)
file(GLOB_RECURSE headers RELATIVE ${SOURCE}/src ${SOURCE}/src/sequence_algorithms/*.hpp)
if(NOT headers)
  message(FATAL_ERROR "no headers under ${SOURCE}/src/sequence_algorithms")
endif()
foreach(header IN LISTS headers)
  list(APPEND expected ${INCLUDEDIR}/${header})
endforeach()
foreach(file IN LISTS expected)
  if(NOT EXISTS ${PREFIX}/${file})
    message(SEND_ERROR "not installed: ${file}")
  endif()
endforeach()
# Nothing more under include/ than the sources hold.
file(GLOB_RECURSE installed RELATIVE ${PREFIX}/${INCLUDEDIR} ${PREFIX}/${INCLUDEDIR}/*)
list(LENGTH installed installed_count)
list(LENGTH headers header_count)
math(EXPR header_count "${header_count} + 1")
if(NOT installed_count EQUAL header_count)
  message(SEND_ERROR "installed headers (${installed}) are not the umbrella header and ${headers}")
endif()

execute_process(COMMAND ${EMULATOR} ${PREFIX}/${BINDIR}/shuffle_sort 3
  RESULT_VARIABLE status OUTPUT_VARIABLE out)
if(NOT status EQUAL 0 OR NOT out MATCHES "^Raw: \n1 2 3 \nShuffle: \n")
  message(SEND_ERROR "the installed program failed (${status}):\n${out}")
endif()

# The library alone: headers, packages and compiled mode's library, no program.
set(library_prefix ${PREFIX}-library)
file(REMOVE_RECURSE ${library_prefix})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${library_prefix} --component library
  COMMAND_ERROR_IS_FATAL ANY)
foreach(file ${INCLUDEDIR}/sequence_algorithms.hpp ${LIBDIR}/cmake/shuffle_sort/shuffle_sortConfig.cmake
    ${LIBDIR}/libsequence_algorithms.a share/pkgconfig/shuffle_sort.pc)
  if(NOT EXISTS ${library_prefix}/${file})
    message(SEND_ERROR "not in the library's component: ${file}")
  endif()
endforeach()
foreach(file ${BINDIR}/shuffle_sort ${MANDIR}/man1/shuffle_sort.1.gz)
  if(EXISTS ${library_prefix}/${file})
    message(SEND_ERROR "in the library's component: ${file}")
  endif()
endforeach()
