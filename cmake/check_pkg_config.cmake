# SPDX-License-Identifier: BSL-1.0
# Builds tests/install/main.cpp against the installed package through
# pkg-config alone, with no CMake, and runs it.
#   cmake -DPREFIX=dir -DSOURCE=dir -DBUILD=dir -DCXX=compiler "-DFLAGS=flags"
#         [-DEMULATOR=command;args] -P check_pkg_config.cmake
find_program(PKG_CONFIG pkg-config REQUIRED)
set(ENV{PKG_CONFIG_PATH} ${PREFIX}/share/pkgconfig)
execute_process(COMMAND ${PKG_CONFIG} --cflags shuffle_sort OUTPUT_VARIABLE cflags
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${PKG_CONFIG} --modversion shuffle_sort OUTPUT_VARIABLE version
  OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "pkg-config: shuffle_sort ${version}: ${cflags}")
separate_arguments(cflags UNIX_COMMAND "${cflags}")
separate_arguments(flags UNIX_COMMAND "${FLAGS}")
set(program ${BUILD}/pkg_config_consumer)
execute_process(COMMAND ${CXX} ${flags} -std=c++20 ${cflags} ${SOURCE}/tests/install/main.cpp -o ${program}
  COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${EMULATOR} ${program} OUTPUT_QUIET RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program built through pkg-config failed (${status})")
endif()
