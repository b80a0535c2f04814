// SPDX-License-Identifier: BSL-1.0
// Included ahead of every file of the SIMDe test build: SIMDe's portable
// AVX-512 intrinsics, and the header's AVX-512 kernel set built on them.
#ifndef SHUFFLE_SORT_TESTS_SIMDE_AVX512_HPP
#define SHUFFLE_SORT_TESTS_SIMDE_AVX512_HPP

#include <simde/x86/avx512.h>

#define SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE 1

#endif  // SHUFFLE_SORT_TESTS_SIMDE_AVX512_HPP
