// SPDX-License-Identifier: BSL-1.0
// The AVX-512 kernel set (F, BW and VL), for x86-64 processors that have
// it (Intel from Skylake-SP, AMD from Zen 4). As with AVX2, a build for any
// x86-64 carries it and the sort takes it only where the processor runs it.
//
// What AVX-512 changes is the insertion: a leaf of 32 keys lives in one or
// two registers of the keys' own width, the lane shift across a whole
// register is one instruction (valignd, valignq, vpermt2w), 64-bit keys have
// min and max, and the sorted leaf goes back to the range by masked stores.
#ifndef SEQUENCE_ALGORITHMS_VECTOR_AVX512_HPP
#define SEQUENCE_ALGORITHMS_VECTOR_AVX512_HPP

#include "avx2.hpp"
#include "common.hpp"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define SEQUENCE_ALGORITHMS_HAS_AVX512 1
#include <immintrin.h>

// GCC 12's AVX-512 intrinsics pass an undefined register as the merge
// source of their unmasked forms, which -Wmaybe-uninitialized reports
// wherever they are inlined.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"
#endif

namespace sequence_algorithms::detail::avx512 {

#define SEQUENCE_ALGORITHMS_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,popcnt")))

inline constexpr const char* set_name = "avx512";
inline bool machine_runs_it() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
}

// The partition is AVX2's, table permutation and all: vpcompressd and
// vpcompressq, in 256- or 512-bit registers, to memory or not, cost more
// than a permutation from the table on Zen 4, and the wider vectors gain
// nothing where the loads are split across cache lines.
using avx2::count_bits;
using avx2::left_bits;
using avx2::load_keys;
using avx2::partition_lanes;
using avx2::pivot_keys;
using avx2::store_parts;

template <class T>
inline constexpr bool pays_for = true;

template <class T>
inline constexpr std::ptrdiff_t run_lanes = sizeof(T) == 1 ? 32 : 64 / sizeof(T);

template <class T>
SEQUENCE_ALGORITHMS_TARGET auto run_splat(T key) {
  if constexpr (sizeof(T) == 8) {
    return _mm512_set1_epi64(static_cast<long long>(key));
  } else if constexpr (sizeof(T) == 4) {
    return _mm512_set1_epi32(static_cast<int>(key));
  } else if constexpr (sizeof(T) == 2) {
    return _mm512_set1_epi16(static_cast<short>(key));
  } else {
    return _mm256_set1_epi8(static_cast<char>(key));
  }
}

// A leaf's registers go straight to the range, each by a masked store of
// the lanes that are in it.
inline constexpr bool masked_stores = true;
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET void run_store_first(T* p, V run, std::ptrdiff_t count) {
  const auto mask = count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
  if constexpr (sizeof(T) == 8) {
    _mm512_mask_storeu_epi64(p, static_cast<__mmask8>(mask), run);
  } else if constexpr (sizeof(T) == 4) {
    _mm512_mask_storeu_epi32(p, static_cast<__mmask16>(mask), run);
  } else if constexpr (sizeof(T) == 2) {
    _mm512_mask_storeu_epi16(p, static_cast<__mmask32>(mask), run);
  } else {
    _mm256_mask_storeu_epi8(p, static_cast<__mmask32>(mask), run);
  }
}

SEQUENCE_ALGORITHMS_TARGET inline void run_store(void* p, __m512i run) {
  _mm512_storeu_si512(p, run);
}
SEQUENCE_ALGORITHMS_TARGET inline void run_store(void* p, __m256i run) {
  _mm256_storeu_si256(static_cast<__m256i*>(p), run);
}

// Every lane i of `current` moved up to lane i + 1; lane 0 takes the top lane
// of `previous`.
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET V shift_up(V current, V previous) {
  if constexpr (sizeof(T) == 8) {
    return _mm512_alignr_epi64(current, previous, 7);
  } else if constexpr (sizeof(T) == 4) {
    return _mm512_alignr_epi32(current, previous, 15);
  } else if constexpr (sizeof(T) == 2) {
    // Index 32 + j reads lane j of the second register.
    const __m512i from =
        _mm512_set_epi16(30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12,
                         11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 32 + 31);
    return _mm512_permutex2var_epi16(current, from, previous);
  } else {
    // vpalignr shifts within 128-bit halves: see the AVX2 set.
    const __m256i below = _mm256_permute2x128_si256(previous, current, 0x21);
    return _mm256_alignr_epi8(current, below, 15);
  }
}

// Lane by lane min(run, max(shifted, key)): see insert_key.
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET V insert_lanes(V run, V shifted, V key) {
  constexpr bool s = std::is_signed_v<T>;
  if constexpr (sizeof(T) == 8) {
    return s ? _mm512_min_epi64(run, _mm512_max_epi64(shifted, key))
             : _mm512_min_epu64(run, _mm512_max_epu64(shifted, key));
  } else if constexpr (sizeof(T) == 4) {
    return s ? _mm512_min_epi32(run, _mm512_max_epi32(shifted, key))
             : _mm512_min_epu32(run, _mm512_max_epu32(shifted, key));
  } else if constexpr (sizeof(T) == 2) {
    return s ? _mm512_min_epi16(run, _mm512_max_epi16(shifted, key))
             : _mm512_min_epu16(run, _mm512_max_epu16(shifted, key));
  } else {
    return s ? _mm256_min_epi8(run, _mm256_max_epi8(shifted, key))
             : _mm256_min_epu8(run, _mm256_max_epu8(shifted, key));
  }
}

#include "algorithms.hpp"
#undef SEQUENCE_ALGORITHMS_TARGET

}  // namespace sequence_algorithms::detail::avx512

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace sequence_algorithms::detail {
using avx512_kernels = avx512::kernel_set;
}  // namespace sequence_algorithms::detail

#endif
#endif  // SEQUENCE_ALGORITHMS_VECTOR_AVX512_HPP
