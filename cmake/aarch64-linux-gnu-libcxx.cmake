# SPDX-License-Identifier: BSL-1.0
# Cross build for 64-bit ARM Linux with Clang 19 and libc++ 19, the pair that
# Android's NDK ships; tests run under user-mode emulation (qemu-user).
#
# Debian's arm64 libc++ cannot be installed beside the host's, so its
# packages are unpacked into a folder of their own (.ci/run does this with
# apt-get download and dpkg-deb -x); the C library and the startup files come
# from the GCC cross toolchain's folder (g++-aarch64-linux-gnu).
#
# The system, the sysroot, the search modes and the emulator are the GCC
# cross build's; this file sets the compilers and adds libc++.
include(${CMAKE_CURRENT_LIST_DIR}/aarch64-linux-gnu.cmake)

set(SHUFFLE_SORT_TARGET aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang-19)
set(CMAKE_CXX_COMPILER clang++-19)
set(CMAKE_C_COMPILER_TARGET ${SHUFFLE_SORT_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${SHUFFLE_SORT_TARGET})

cmake_path(SET SHUFFLE_SORT_LIBCXX_DEFAULT NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../build/libcxx-19-arm64")
set(SHUFFLE_SORT_LIBCXX_ROOT ${SHUFFLE_SORT_LIBCXX_DEFAULT} CACHE PATH
  "Folder into which the arm64 packages of libc++ 19, libc++abi 19 and libunwind 19 are unpacked")
# try_compile projects read this file again and must see the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES SHUFFLE_SORT_LIBCXX_ROOT)
set(SHUFFLE_SORT_LIBCXX_LIB ${SHUFFLE_SORT_LIBCXX_ROOT}/usr/lib/llvm-19/lib)
if(NOT EXISTS ${SHUFFLE_SORT_LIBCXX_LIB}/libc++.so)
  message(FATAL_ERROR "no arm64 libc++ in ${SHUFFLE_SORT_LIBCXX_ROOT}: unpack libc++-19-dev, libc++1-19, "
    "libc++abi-19-dev, libc++abi1-19, libunwind-19 and libunwind-19-dev for arm64 there, as .ci/run does")
endif()

# Compile against the unpacked headers, which carry the target's
# configuration, never the host's; -stdlib=libc++ then matters only to the
# link, and the program finds the unpacked libraries through its run path.
set(CMAKE_CXX_FLAGS_INIT "-nostdinc++ -isystem ${SHUFFLE_SORT_LIBCXX_ROOT}/usr/lib/llvm-19/include/c++/v1")
foreach(kind EXE SHARED MODULE)
  set(CMAKE_${kind}_LINKER_FLAGS_INIT "-stdlib=libc++ -L${SHUFFLE_SORT_LIBCXX_LIB} -Wl,-rpath,${SHUFFLE_SORT_LIBCXX_LIB}")
endforeach()

# The unpacked libc++ is searched as a second root beside the sysroot.
list(APPEND CMAKE_FIND_ROOT_PATH ${SHUFFLE_SORT_LIBCXX_ROOT})
