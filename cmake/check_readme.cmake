# SPDX-License-Identifier: BSL-1.0
# Builds and runs every ```cpp block of README.md as a program of its own,
# with the header from the source tree and the strictest warnings the
# compiler has, as errors: an example that drifts from the code, or a header
# that warns in a user's build, fails here.
#   cmake -DSOURCE=dir -DBUILD=dir -DCXX=compiler -DCXX_ID=GNU|Clang "-DFLAGS=flags"
#         [-DEMULATOR=command;args] -P check_readme.cmake
file(READ ${SOURCE}/README.md readme)
# Semicolons and brackets mean something in a CMake list: they are held as
# codes until each block is written out.
string(REPLACE ";" "<semicolon>" readme "${readme}")
string(REPLACE "[" "<open>" readme "${readme}")
string(REPLACE "]" "<close>" readme "${readme}")
string(REGEX MATCHALL "```cpp\n[^`]*```" blocks "${readme}")
list(LENGTH blocks count)
if(count EQUAL 0)
  message(FATAL_ERROR "README.md has no C++ example")
endif()
if(CXX_ID STREQUAL "GNU")
  set(warnings -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow -Wuseless-cast)
else()
  # Everything but the warnings about older standards, padding, raw
  # buffers and the engine's static storage, which fight the design.
  set(warnings -Weverything -Wno-c++98-compat -Wno-c++98-compat-pedantic -Wno-c++20-compat
    -Wno-padded -Wno-unsafe-buffer-usage -Wno-exit-time-destructors -Wno-global-constructors
    -Wno-unknown-warning-option)
endif()
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(index 0)
foreach(block IN LISTS blocks)
  math(EXPR index "${index} + 1")
  string(REGEX REPLACE "^```cpp\n" "" code "${block}")
  string(REGEX REPLACE "```$" "" code "${code}")
  string(REPLACE "<semicolon>" ";" code "${code}")
  string(REPLACE "<open>" "[" code "${code}")
  string(REPLACE "<close>" "]" code "${code}")
  set(source ${BUILD}/readme_example_${index}.cpp)
  file(WRITE ${source} "${code}")
  execute_process(COMMAND ${CXX} ${flags} -std=c++20 ${warnings} -Werror -I${SOURCE}/src ${source}
      -o ${BUILD}/readme_example_${index}
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "README.md's example ${index} does not build:\n${errors}")
  endif()
  execute_process(COMMAND ${EMULATOR} ${BUILD}/readme_example_${index} RESULT_VARIABLE status
    OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "README.md's example ${index} exits with ${status}")
  endif()
endforeach()
message(STATUS "${count} example(s) of README.md build and run")
