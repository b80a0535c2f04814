// SPDX-License-Identifier: BSL-1.0
// The AVX2 kernel set, for x86-64 processors from 2013 on (Haswell, and
// AMD from Excavator). A build for any x86-64 carries it: each function is
// compiled for AVX2 by its own attribute, whatever the build's -march, and
// the sort takes the set only where the processor has the instructions.
#ifndef SEQUENCE_ALGORITHMS_VECTOR_AVX2_HPP
#define SEQUENCE_ALGORITHMS_VECTOR_AVX2_HPP

#include "common.hpp"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define SEQUENCE_ALGORITHMS_HAS_AVX2 1
#include <immintrin.h>

namespace sequence_algorithms::detail::avx2 {

#define SEQUENCE_ALGORITHMS_TARGET __attribute__((target("avx2,popcnt")))

inline constexpr const char* set_name = "avx2";
inline bool machine_runs_it() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
}

using vec::lane_for;

// Every key type pays; popcnt counts a mask.
template <class T>
inline constexpr bool pays_for = true;
template <class T>
SEQUENCE_ALGORITHMS_TARGET std::ptrdiff_t count_bits(unsigned bits) {
  return std::popcount(bits);
}

// Stores of part of a register: none.
inline constexpr bool masked_stores = false;
template <class T, class V>
void run_store_first(T* p, V run, std::ptrdiff_t count);

// The partition works on 32- or 64-bit lanes, for which AVX2 has a
// full-width permutation (vpermd): 8- and 16-bit keys are widened to 32 bits
// on load and narrowed on store, eight at a time. The insertion sort works on
// the keys' own width, since it needs only min, max and a lane shift.

// Keys in one partition vector, and in one register of the insertion's run.
template <class T>
inline constexpr std::ptrdiff_t partition_lanes = sizeof(T) == 8 ? 4 : 8;
template <class T>
inline constexpr std::ptrdiff_t run_lanes = static_cast<std::ptrdiff_t>(32 / sizeof(T));

// vpermd indices for every mask of `Lanes` keys, eight 32-bit lane indices
// of a nibble each in one word: a 64-bit key is two 32-bit lanes moved
// together. One word per mask keeps the table small enough to stay in the
// first-level cache beside the data.
template <int Lanes>
constexpr std::array<std::uint32_t, 1U << Lanes> make_permutations() {
  std::array<std::uint32_t, 1U << Lanes> table{};
  constexpr int units = 8 / Lanes;
  for (unsigned mask = 0; mask < table.size(); ++mask) {
    std::uint32_t word = 0;
    for (int p = 0; p < 8; ++p) {
      const int unit = lane_for(mask, Lanes, p / units) * units + p % units;
      word |= static_cast<std::uint32_t>(unit) << (4 * p);
    }
    table[mask] = word;
  }
  return table;
}
template <int Lanes>
inline constexpr auto permutations = make_permutations<Lanes>();

// Unsigned keys as wide as a lane are compared with their top bit flipped,
// which maps unsigned order onto the signed order that AVX2 compares in.
template <class T>
inline constexpr bool biased = std::is_unsigned_v<T> && sizeof(T) >= 4;

template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i splat(T key) {
  if constexpr (sizeof(T) == 8) {
    return _mm256_set1_epi64x(static_cast<long long>(key));
  } else if constexpr (sizeof(T) == 4) {
    return _mm256_set1_epi32(static_cast<int>(key));
  } else if constexpr (sizeof(T) == 2) {
    return _mm256_set1_epi16(static_cast<short>(key));
  } else {
    return _mm256_set1_epi8(static_cast<char>(key));
  }
}

// The top bit of every key, for the bias above.
template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i top_bit() {
  return splat<T>(static_cast<T>(T{1} << (8 * sizeof(T) - 1)));
}

// partition_lanes<T> keys from p, each in its own 32- or 64-bit lane.
template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i load_keys(const T* p) {
  if constexpr (sizeof(T) >= 4) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  } else if constexpr (sizeof(T) == 2) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    constexpr bool is_signed = std::is_signed_v<T>;
    return is_signed ? _mm256_cvtepi16_epi32(x) : _mm256_cvtepu16_epi32(x);
  } else {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    constexpr bool is_signed = std::is_signed_v<T>;
    return is_signed ? _mm256_cvtepi8_epi32(x) : _mm256_cvtepu8_epi32(x);
  }
}

// Stores what load_keys loaded: narrow keys are cut back to their width,
// which loses nothing since they were widened from it.
template <class T>
SEQUENCE_ALGORITHMS_TARGET void store_keys(T* p, __m256i v) {
  if constexpr (sizeof(T) >= 4) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
  } else {
    // vpshufb works within each 128-bit half: it gathers the low bytes of
    // the half's four lanes at its bottom, and the halves are joined after.
    constexpr char x = -1;  // a zero byte
    const __m256i low_bytes =
        sizeof(T) == 2 ? _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, x, x, x, x, x, x, x, x, 0, 1, 4,
                                          5, 8, 9, 12, 13, x, x, x, x, x, x, x, x)
                       : _mm256_setr_epi8(0, 4, 8, 12, x, x, x, x, x, x, x, x, x, x, x, x, 0, 4, 8,
                                          12, x, x, x, x, x, x, x, x, x, x, x, x);
    const __m256i gathered = _mm256_shuffle_epi8(v, low_bytes);
    const __m128i low = _mm256_castsi256_si128(gathered);
    const __m128i high = _mm256_extracti128_si256(gathered, 1);
    if constexpr (sizeof(T) == 2) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi64(low, high));
    } else {
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_unpacklo_epi32(low, high));
    }
  }
}

// The pivot in every lane, in the form left_bits compares with.
template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i pivot_keys(T pivot) {
  if constexpr (sizeof(T) < 4) {
    return _mm256_set1_epi32(static_cast<int>(pivot));
  } else if constexpr (biased<T>) {
    return _mm256_xor_si256(splat<T>(pivot), top_bit<T>());
  } else {
    return splat<T>(pivot);
  }
}

// Bit i set if key i of `keys` goes left of the pivot.
template <bool EqualLeft, class T>
SEQUENCE_ALGORITHMS_TARGET unsigned left_bits(__m256i keys, __m256i pivot) {
  if constexpr (biased<T>) keys = _mm256_xor_si256(keys, top_bit<T>());
  // key <= pivot is !(key > pivot): one compare either way, and a flip.
  __m256i m;
  if constexpr (sizeof(T) == 8) {
    m = EqualLeft ? _mm256_cmpgt_epi64(keys, pivot) : _mm256_cmpgt_epi64(pivot, keys);
  } else {
    m = EqualLeft ? _mm256_cmpgt_epi32(keys, pivot) : _mm256_cmpgt_epi32(pivot, keys);
  }
  const unsigned bits = sizeof(T) == 8
                            ? static_cast<unsigned>(_mm256_movemask_pd(_mm256_castsi256_pd(m)))
                            : static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(m)));
  // clang-format off
  constexpr unsigned all = (1U << partition_lanes<T>) - 1;
  // clang-format on
  return EqualLeft ? bits ^ all : bits;
}

// The keys whose bit is set, in order at the bottom; the others above them.
template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i compress(__m256i keys, unsigned bits) {
  // Each lane shifts the table word right by four times its index, so that
  // its own nibble is at its bottom; vpermd reads only the low three bits.
  const int word = static_cast<int>(permutations<partition_lanes<T>>[bits]);
  const __m256i indices =
      _mm256_srlv_epi32(_mm256_set1_epi32(word), _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28));
  return _mm256_permutevar8x32_epi32(keys, indices);
}

// One compress puts the keys going left at the bottom and the others at the
// top, so the whole vector is stored twice: at `left`, and ending at
// `right_end`.
template <class T>
SEQUENCE_ALGORITHMS_TARGET void store_parts(__m256i keys, unsigned bits, T* left, T* right_end) {
  const __m256i compressed = compress<T>(keys, bits);
  store_keys(left, compressed);
  store_keys(right_end - partition_lanes<T>, compressed);
}

// The insertion sort's registers hold the keys biased as for the compare,
// where there is no unsigned min and max (64-bit keys).
template <class T>
inline constexpr bool run_biased = std::is_unsigned_v<T> && sizeof(T) == 8;

template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i run_splat(T key) {
  __m256i v = splat<T>(key);
  if constexpr (run_biased<T>) v = _mm256_xor_si256(v, top_bit<T>());
  return v;
}

template <class T>
SEQUENCE_ALGORITHMS_TARGET void run_store(T* p, __m256i run) {
  if constexpr (run_biased<T>) run = _mm256_xor_si256(run, top_bit<T>());
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), run);
}

// Every lane i of `current` moved up to lane i + 1; lane 0 takes the top lane
// of `previous`. vpalignr shifts only within 128-bit halves, so it is given,
// below `current`, the vector whose low half is the high half of `previous`
// and whose high half is the low half of `current`.
template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i shift_up(__m256i current, __m256i previous) {
  const __m256i below = _mm256_permute2x128_si256(previous, current, 0x21);
  return _mm256_alignr_epi8(current, below, 16 - static_cast<int>(sizeof(T)));
}

// Lane by lane min(run, max(shifted, key)): see insert_key.
template <class T>
SEQUENCE_ALGORITHMS_TARGET __m256i insert_lanes(__m256i run, __m256i shifted, __m256i key) {
  constexpr bool s = std::is_signed_v<T>;
  if constexpr (sizeof(T) == 8) {
    // No 64-bit min or max: both compares are against the key, so they run
    // side by side, and the two blends pick run, key or shifted.
    const __m256i run_greater = _mm256_cmpgt_epi64(run, key);
    const __m256i shifted_greater = _mm256_cmpgt_epi64(shifted, key);
    return _mm256_blendv_epi8(run, _mm256_blendv_epi8(key, shifted, shifted_greater), run_greater);
  } else if constexpr (sizeof(T) == 4) {
    return s ? _mm256_min_epi32(run, _mm256_max_epi32(shifted, key))
             : _mm256_min_epu32(run, _mm256_max_epu32(shifted, key));
  } else if constexpr (sizeof(T) == 2) {
    return s ? _mm256_min_epi16(run, _mm256_max_epi16(shifted, key))
             : _mm256_min_epu16(run, _mm256_max_epu16(shifted, key));
  } else {
    return s ? _mm256_min_epi8(run, _mm256_max_epi8(shifted, key))
             : _mm256_min_epu8(run, _mm256_max_epu8(shifted, key));
  }
}

#include "algorithms.hpp"
#undef SEQUENCE_ALGORITHMS_TARGET

}  // namespace sequence_algorithms::detail::avx2

namespace sequence_algorithms::detail {
using avx2_kernels = avx2::kernel_set;
}  // namespace sequence_algorithms::detail

#endif
#endif  // SEQUENCE_ALGORITHMS_VECTOR_AVX2_HPP
