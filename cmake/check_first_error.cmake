# SPDX-License-Identifier: BSL-1.0
# Compiles a source that must not compile and checks the compiler's first
# error line: it must match EXPECT and must not match REFUSE, so that what a
# user reads first names the algorithm and not its inner workings.
#   cmake -DCXX=compiler "-DFLAGS=flags" -DINCLUDE=dir -DFILE=source
#         -DEXPECT=regex -DREFUSE=regex -P check_first_error.cmake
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
