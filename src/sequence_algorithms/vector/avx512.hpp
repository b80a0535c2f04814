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

// The registers are the AVX2 set's generic vectors, 512 bits wide where the
// keys fill them.
namespace sequence_algorithms::detail::avx512 {

#if defined(SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE)
// A test build's: the set compiled for any x86-64, so that a machine without
// AVX-512 runs its tests. Its vectors are the compilers' own, which need no
// target; the few AVX-512 instructions it names come from SIMDe's portable
// implementations (the including file includes <simde/x86/avx512.h>). The
// partition is still AVX2's, so the set runs where AVX2 does.
#define SEQUENCE_ALGORITHMS_TARGET

inline constexpr const char* set_name = "avx512_simde";
inline constexpr bool portable = true;  // compiled for any x86-64
inline bool machine_runs_it() {
  return avx2::kernel_set::supported();
}
#else
#define SEQUENCE_ALGORITHMS_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,popcnt")))

inline constexpr const char* set_name = "avx512";
inline constexpr bool portable = false;
inline bool machine_runs_it() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("popcnt");
}
#endif

// The partition is AVX2's, table permutation and all: vpcompressd and
// vpcompressq, in 256- or 512-bit registers, to memory or not, cost more
// than a permutation from the table on Zen 4, and the wider vectors gain
// nothing where the loads are split across cache lines. The set calls
// AVX2's partition itself (SEQUENCE_ALGORITHMS_PARTITION_KERNELS below):
// compiled for AVX-512 it ran no faster, and a second copy would only cost
// every build that includes the header.
using avx2::count_bits;
using avx2::left_bits;
using avx2::load_keys;
using avx2::partition_lanes;
using avx2::pivot_keys;
using avx2::record_keys;
using avx2::store_parts;

using avx2::lane;
using avx2::reg;
using avx2::signed_lane;

template <class T>
inline constexpr bool pays_for = true;

template <class T>
inline constexpr std::ptrdiff_t run_lanes = sizeof(T) == 1 ? 32 : 64 / sizeof(T);

// The run's registers: lanes of the keys' width and signedness, which
// AVX-512 has min and max for at every width.
template <class T>
using run_vector = reg<lane<T>, static_cast<int>(run_lanes<T> * sizeof(T))>;

template <class T>
SEQUENCE_ALGORITHMS_TARGET run_vector<T> run_splat(T key) {
  return run_vector<T>{} + static_cast<lane<T>>(key);
}

// A leaf's registers go straight to the range, each by a masked store of
// the lanes that are in it.
inline constexpr bool masked_stores = true;

// The mask of a register's first `count` lanes, for its masked store.
constexpr std::uint64_t first_lanes(std::ptrdiff_t count) {
  return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

#if defined(SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE)
template <class T, class V>
void run_store_first(T* p, V run, std::ptrdiff_t count) {
  const std::uint64_t mask = first_lanes(count);
  // A compress store of the first lanes is their masked store. SIMDe has no
  // masked store of 16- or 8-bit lanes; those are stored lane by lane, as the
  // instruction's definition reads.
  if constexpr (sizeof(T) == 8) {
    simde_mm512_mask_compressstoreu_epi64(p, static_cast<simde__mmask8>(mask),
                                          __builtin_bit_cast(simde__m512i, run));
  } else if constexpr (sizeof(T) == 4) {
    simde_mm512_mask_compressstoreu_epi32(p, static_cast<simde__mmask16>(mask),
                                          __builtin_bit_cast(simde__m512i, run));
  } else {
    const auto lanes = __builtin_bit_cast(std::array<T, sizeof(V) / sizeof(T)>, run);
    for (std::size_t i = 0; i < lanes.size(); ++i) {
      if (((mask >> i) & 1U) != 0) p[i] = lanes[i];
    }
  }
}
#else
// The address the masked stores of 16- and 8-bit lanes take: the register
// type under Clang, the lane type under GCC.
#if defined(__clang__)
template <class E, int Bytes>
using masked_address = reg<E, Bytes>*;
#else
template <class E, int Bytes>
using masked_address = E*;
#endif
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET void run_store_first(T* p, V run, std::ptrdiff_t count) {
  const std::uint64_t mask = first_lanes(count);
  // The builtins take signed lanes, plain chars for bytes; Clang's word and
  // byte stores take the address as a register's, GCC's as a lane's.
  if constexpr (sizeof(T) == 8) {
    __builtin_ia32_storedqudi512_mask(reinterpret_cast<long long*>(p),
                                      __builtin_bit_cast(reg<long long, 64>, run),
                                      static_cast<unsigned char>(mask));
  } else if constexpr (sizeof(T) == 4) {
    __builtin_ia32_storedqusi512_mask(reinterpret_cast<int*>(p),
                                      __builtin_bit_cast(reg<int, 64>, run),
                                      static_cast<unsigned short>(mask));
  } else if constexpr (sizeof(T) == 2) {
    __builtin_ia32_storedquhi512_mask(reinterpret_cast<masked_address<short, 64>>(p),
                                      __builtin_bit_cast(reg<short, 64>, run),
                                      static_cast<unsigned>(mask));
  } else {
    __builtin_ia32_storedquqi256_mask(reinterpret_cast<masked_address<char, 32>>(p),
                                      __builtin_bit_cast(reg<char>, run),
                                      static_cast<unsigned>(mask));
  }
}
#endif

template <class V>
SEQUENCE_ALGORITHMS_TARGET void run_store(void* p, V run) {
  __builtin_memcpy(p, &run, sizeof run);
}

// shift_up as one shuffle of the two registers, which numbers the lanes of
// `previous` from 0 and those of `current` from sizeof...(I) on.
template <class V, std::size_t... I>
SEQUENCE_ALGORITHMS_TARGET V lanes_up(V current, V previous, std::index_sequence<I...>) {
  return __builtin_shufflevector(previous, current, (sizeof...(I) - 1 + I)...);
}

#if defined(SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE)
// The lane numbers First, First + 1, ...: a register of indices.
template <class E, int First, std::size_t... I>
reg<E, 64> lanes_from(std::index_sequence<I...> /*lanes*/) {
  return reg<E, 64>{static_cast<E>(First + static_cast<int>(I))...};
}
#endif

// valignq and valignd: the lanes of (previous, current), numbered as in
// lanes_up, from lane Shift on.
template <int Shift, class E>
SEQUENCE_ALGORITHMS_TARGET reg<E, 64> align_lanes(reg<E, 64> current, reg<E, 64> previous) {
#if defined(SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE)
  // SIMDe has no valign; vpermt2d and vpermt2q with the indices from Shift
  // on make the same register.
  const auto index = __builtin_bit_cast(
      simde__m512i, lanes_from<E, Shift>(std::make_index_sequence<64 / sizeof(E)>()));
  const auto c = __builtin_bit_cast(simde__m512i, current);
  const auto p = __builtin_bit_cast(simde__m512i, previous);
  if constexpr (sizeof(E) == 8) {
    return __builtin_bit_cast(reg<E, 64>, simde_mm512_permutex2var_epi64(p, index, c));
  } else {
    return __builtin_bit_cast(reg<E, 64>, simde_mm512_permutex2var_epi32(p, index, c));
  }
#else
  // Of the same shuffle, GCC 12 makes a two-register permutation, which
  // needs a register of indices. GCC's builtins are the masked forms, here
  // with every lane taken.
  if constexpr (sizeof(E) == 8) {
#if defined(__clang__)
    return __builtin_ia32_alignq512(current, previous, Shift);
#else
    return __builtin_ia32_alignq512_mask(current, previous, Shift, current, 0xFF);
#endif
  } else {
#if defined(__clang__)
    return __builtin_ia32_alignd512(current, previous, Shift);
#else
    return __builtin_ia32_alignd512_mask(current, previous, Shift, current, 0xFFFF);
#endif
  }
#endif
}

// Every lane i of `current` moved up to lane i + 1; lane 0 takes the top lane
// of `previous`.
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET V shift_up(V current, V previous) {
  if constexpr (sizeof(T) == 8) {
    return __builtin_bit_cast(
        V, align_lanes<7, long long>(__builtin_bit_cast(reg<long long, 64>, current),
                                     __builtin_bit_cast(reg<long long, 64>, previous)));
  } else if constexpr (sizeof(T) == 4) {
    return __builtin_bit_cast(V, align_lanes<15, int>(__builtin_bit_cast(reg<int, 64>, current),
                                                      __builtin_bit_cast(reg<int, 64>, previous)));
  } else if constexpr (sizeof(T) == 2 || portable) {
    // vpermt2w, from a register of indices; bytes too where the AVX2 set's
    // shift is compiled for another target than this code.
    return lanes_up(current, previous, std::make_index_sequence<32>());
  } else {
    // The AVX2 set's shift, by vperm2i128 and vpalignr: the register is as wide.
    return avx2::shift_up<T>(current, previous);
  }
}

// Lane by lane min(run, max(shifted, key)): see insert_key.
// The lanes' type has the keys' signedness, so the compares do too.
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET V insert_lanes(V run, V shifted, V key) {
  const V high = shifted > key ? shifted : key;
  return run < high ? run : high;
}

#define SEQUENCE_ALGORITHMS_PARTITION_KERNELS avx2::kernels
#include "algorithms.hpp"
#undef SEQUENCE_ALGORITHMS_PARTITION_KERNELS
#undef SEQUENCE_ALGORITHMS_TARGET

}  // namespace sequence_algorithms::detail::avx512

namespace sequence_algorithms::detail {
using avx512_kernels = avx512::kernel_set;
}  // namespace sequence_algorithms::detail

#endif
#endif  // SEQUENCE_ALGORITHMS_VECTOR_AVX512_HPP
