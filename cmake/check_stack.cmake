# SPDX-License-Identifier: BSL-1.0
# Fails when a function reported in the -fstack-usage files under DIR needs
# more than LIMIT bytes of stack, or an amount the compiler cannot bound.
#   cmake -DDIR=objects-folder -DLIMIT=bytes -P check_stack.cmake
# Prints the largest frames either way, so that a log shows the margin.
file(GLOB_RECURSE reports "${DIR}/*.su")
if(NOT reports)
  message(FATAL_ERROR "no stack usage reports (.su) under ${DIR}")
endif()
find_program(demangler c++filt)

# Read whole and split by hand: a name's brackets, left unbalanced where the
# compiler shortens it, and its semicolons would split CMake's lists.
set(lines "")
foreach(report IN LISTS reports)
  file(READ ${report} text)
  string(REPLACE "[" "(" text "${text}")
  string(REPLACE "]" ")" text "${text}")
  string(REPLACE ";" "," text "${text}")
  string(REGEX REPLACE "\n$" "" text "${text}")
  string(REPLACE "\n" ";" report_lines "${text}")
  list(APPEND lines ${report_lines})
endforeach()

# Each line: place:function <tab> bytes <tab> static | dynamic | dynamic,bounded
set(rows "")
set(failures 0)
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^(.*)\t([0-9]+)\t([a-z,]+)$")
    message(FATAL_ERROR "unreadable stack usage line: ${line}")
  endif()
  set(where ${CMAKE_MATCH_1})
  set(bytes ${CMAKE_MATCH_2})
  set(kind ${CMAKE_MATCH_3})
  # GCC names the function as written, Clang by its mangled name.
  if(demangler AND where MATCHES ":(_Z[^:]*)$")
    execute_process(COMMAND ${demangler} ${CMAKE_MATCH_1} OUTPUT_VARIABLE name OUTPUT_STRIP_TRAILING_WHITESPACE)
    string(REPLACE "${CMAKE_MATCH_1}" "${name}" where "${where}")
  endif()
  # Zero-padded so that sorting the text sorts the sizes.
  string(LENGTH ${bytes} digits)
  math(EXPR pad "12 - ${digits}")
  string(REPEAT "0" ${pad} zeros)
  list(APPEND rows "${zeros}${bytes} ${kind} ${where}")
  if(bytes GREATER LIMIT OR kind STREQUAL "dynamic")
    math(EXPR failures "${failures} + 1")
    message(SEND_ERROR "${bytes} bytes (${kind}), more than ${LIMIT}: ${where}")
  endif()
endforeach()

list(SORT rows ORDER DESCENDING)
list(LENGTH rows count)
message(STATUS "${count} functions; the largest frames:")
list(SUBLIST rows 0 8 largest)
foreach(row IN LISTS largest)
  string(REGEX MATCH "^0*([0-9]+) (.*)$" row "${row}")
  message(STATUS "  ${CMAKE_MATCH_1} ${CMAKE_MATCH_2}")
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} functions need more than ${LIMIT} bytes of stack")
endif()
