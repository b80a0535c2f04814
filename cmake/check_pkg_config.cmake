# SPDX-License-Identifier: BSL-1.0
# Builds tests/install/main.cpp against the installed package through
# pkg-config alone, with no CMake, and runs it: through MODULE (shuffle_sort,
# the header alone, or shuffle_sort_compiled, compiled mode), whose file is
# in PREFIX/PC_DIR.
#   cmake -DPREFIX=dir -DSOURCE=dir -DBUILD=dir -DCXX=compiler "-DFLAGS=flags"
#         -DMODULE=name -DPC_DIR=dir [-DEMULATOR=command;args] -P check_pkg_config.cmake
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/${PC_DIR})
execute_process(COMMAND ${PKG_CONFIG} --cflags ${MODULE} OUTPUT_VARIABLE cflags
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PKG_CONFIG} --libs ${MODULE} OUTPUT_VARIABLE libs
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PKG_CONFIG} --modversion ${MODULE} OUTPUT_VARIABLE version
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "pkg-config: ${MODULE} ${version}: ${cflags} ${libs}")
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(libs UNIX_COMMAND "${libs}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(program ${BUILD}/pkg_config_consumer_${MODULE})
execute_process(COMMAND ${CXX} ${flags} -std=c++20 ${cflags} ${SOURCE}/tests/install/main.cpp ${libs} -o ${program}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${EMULATOR} ${program} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program built through pkg-config failed (${status})")
endif()
