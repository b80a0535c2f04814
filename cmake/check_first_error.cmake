# SPDX-License-Identifier: BSL-1.0
# Compiles a source that must not compile, as a user's file would be (the
# compiler's default diagnostics), and reads what a user reads first:
#   - the first error line must match EXPECT and must not match REFUSE, so
#     that it names the algorithm and not its inner workings;
#   - one of the compiler's first LINES error and note lines (its echo of
#     source lines left out) must match CAUSE: the mistake named in the
#     compiler's own words, not in a line of the header that is quoted.
#   cmake -DCXX=compiler "-DFLAGS=flags" -DINCLUDE=dir -DFILE=source
#         -DEXPECT=regex -DREFUSE=regex [-DCAUSE=regex -DLINES=n] -P check_first_error.cmake
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
execute_process(COMMAND ${CXX} ${flags} -std=c++20 -fsyntax-only -fno-diagnostics-color -I${INCLUDE} ${FILE}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(status EQUAL 0)
  message(FATAL_ERROR "${FILE} compiled, and must not")
endif()
string(REGEX MATCH "[^\n]*error:[^\n]*" first "${out}${err}")
message(STATUS "first error: ${first}")
if(NOT first MATCHES "${EXPECT}")
  message(FATAL_ERROR "the first error does not match '${EXPECT}'")
endif()
if(first MATCHES "${REFUSE}")
  message(FATAL_ERROR "the first error matches '${REFUSE}'")
endif()
if(DEFINED CAUSE)
  # Lines as the compiler wrote them; a ; in one would split it here.
  string(REPLACE ";" "," text "${out}${err}")
  string(REPLACE "\n" ";" lines "${text}")
  set(kept 0)
  set(found FALSE)
  foreach(line IN LISTS lines)
    # The compiler's own lines only: not its echo of a source line, nor the
    # caret under it, nor the chain of included files.
    if(NOT line MATCHES ": (error|note): " AND NOT line MATCHES "^[^ ]+:[0-9]+:[0-9]+: +(required|in requirements)")
      continue()
    endif()
    if(line MATCHES "${CAUSE}")
      message(STATUS "cause named: ${line}")
      set(found TRUE)
      break()
    endif()
    math(EXPR kept "${kept} + 1")
    if(kept EQUAL LINES)
      break()
    endif()
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "no line of the first ${LINES} names the cause '${CAUSE}'")
  endif()
endif()
