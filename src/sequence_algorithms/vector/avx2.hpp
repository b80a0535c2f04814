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

// The registers are the compilers' generic vectors, whose operators work
// lane by lane, and the instructions those lack are the compilers' own
// builtins: <immintrin.h> would cost a user's build more than the rest of
// the header.
namespace sequence_algorithms::detail::avx2 {

// A register of `Bytes` bytes whose lanes are of type E. GCC takes a
// vector size from a template argument only in a typedef of a class.
template <class E, int Bytes>
struct vector_of {
  typedef E type __attribute__((vector_size(Bytes)));
};
template <class E, int Bytes = 32>
using reg = typename vector_of<E, Bytes>::type;

// Lanes of T's width and signedness, as the builtins type them: 64-bit
// lanes are long long even where T is long.
template <class T>
using signed_lane = std::conditional_t<sizeof(T) == 8, long long, std::make_signed_t<T>>;
template <class T>
using lane =
    std::conditional_t<std::is_signed_v<T>, signed_lane<T>, std::make_unsigned_t<signed_lane<T>>>;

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

// The partition's vectors: keys in signed 32- or 64-bit lanes.
template <class T>
using partition_vector = reg<std::conditional_t<sizeof(T) == 8, long long, int>>;

// `key` in every lane of V, cut or widened to the lanes' type.
template <class V, class T>
SEQUENCE_ALGORITHMS_TARGET V splat(T key) {
  return V{} + static_cast<std::remove_cvref_t<decltype(V{}[0])>>(key);
}

// Unaligned loads and stores of a whole register.
template <class V>
SEQUENCE_ALGORITHMS_TARGET V load(const void* p) {
  V v;
  __builtin_memcpy(&v, p, sizeof v);
  return v;
}
template <class V>
SEQUENCE_ALGORITHMS_TARGET void store(void* p, V v) {
  __builtin_memcpy(p, &v, sizeof v);
}

// The top bit of every key, for the bias above, in signed lanes of T's width.
template <class T>
SEQUENCE_ALGORITHMS_TARGET reg<signed_lane<T>> top_bit() {
  return splat<reg<signed_lane<T>>>(static_cast<T>(T{1} << (8 * sizeof(T) - 1)));
}

// partition_lanes<T> keys from p, each in its own 32- or 64-bit lane.
template <class T>
SEQUENCE_ALGORITHMS_TARGET partition_vector<T> load_keys(const T* p) {
  if constexpr (sizeof(T) >= 4) {
    return load<partition_vector<T>>(p);
  } else {
    // Eight bytes fill the low half of the register, loaded as one integer:
    // copied over a zeroed register, GCC builds the register in memory, and
    // the wider load that reads it back waits for the narrower store.
    reg<lane<T>, 16> x;
    if constexpr (sizeof(T) == 2) {
      x = load<reg<lane<T>, 16>>(p);
    } else {
      x = __builtin_bit_cast(reg<lane<T>, 16>, reg<long long, 16>{load<long long>(p), 0});
    }
#if defined(__clang__)
    return __builtin_convertvector(__builtin_shufflevector(x, x, 0, 1, 2, 3, 4, 5, 6, 7), reg<int>);
#else
    // GCC 12 widens a generic conversion a lane at a time.
    constexpr bool is_signed = std::is_signed_v<T>;
    if constexpr (sizeof(T) == 2) {
      const auto w = __builtin_bit_cast(reg<short, 16>, x);
      return is_signed ? __builtin_ia32_pmovsxwd256(w) : __builtin_ia32_pmovzxwd256(w);
    } else {
      const auto b = __builtin_bit_cast(reg<char, 16>, x);
      return is_signed ? __builtin_ia32_pmovsxbd256(b) : __builtin_ia32_pmovzxbd256(b);
    }
#endif
  }
}

// Stores what load_keys loaded: narrow keys are cut back to their width,
// which loses nothing since they were widened from it.
template <class T>
SEQUENCE_ALGORITHMS_TARGET void store_keys(T* p, partition_vector<T> v) {
  if constexpr (sizeof(T) >= 4) {
    store(p, v);
  } else {
    // vpshufb works within each 128-bit half: it gathers the low bytes of
    // the half's four lanes at its bottom, and the halves are joined after.
    constexpr char x = -1;  // a zero byte
    const reg<char> low_bytes = sizeof(T) == 2
                                    ? reg<char>{0, 1, 4, 5, 8, 9, 12, 13, x, x, x, x, x, x, x, x,
                                                0, 1, 4, 5, 8, 9, 12, 13, x, x, x, x, x, x, x, x}
                                    : reg<char>{0, 4, 8, 12, x, x, x, x, x, x, x, x, x, x, x, x,
                                                0, 4, 8, 12, x, x, x, x, x, x, x, x, x, x, x, x};
    const reg<char> gathered =
        __builtin_ia32_pshufb256(__builtin_bit_cast(reg<char>, v), low_bytes);
    if constexpr (sizeof(T) == 2) {
      const auto halves = __builtin_bit_cast(reg<long long>, gathered);
      store(p, __builtin_shufflevector(halves, halves, 0, 2));
    } else {
      const auto halves = __builtin_bit_cast(reg<int>, gathered);
      store(p, __builtin_shufflevector(halves, halves, 0, 4));
    }
  }
}

// The pivot in every lane, in the form left_bits compares with.
template <class T>
SEQUENCE_ALGORITHMS_TARGET partition_vector<T> pivot_keys(T pivot) {
  const auto keys = splat<partition_vector<T>>(pivot);
  if constexpr (biased<T>) {
    return keys ^ top_bit<T>();
  } else {
    return keys;
  }
}

// Bit i set if key i of `keys` goes left of the pivot.
template <bool EqualLeft, class T>
SEQUENCE_ALGORITHMS_TARGET unsigned left_bits(partition_vector<T> keys, partition_vector<T> pivot) {
  if constexpr (biased<T>) keys ^= top_bit<T>();
  // key <= pivot is !(key > pivot): one compare either way, and a flip.
  const partition_vector<T> m = EqualLeft ? keys > pivot : pivot > keys;
  // The top bit of each lane, read as that of a double or a float.
  const unsigned bits =
      sizeof(T) == 8
          ? static_cast<unsigned>(__builtin_ia32_movmskpd256(__builtin_bit_cast(reg<double>, m)))
          : static_cast<unsigned>(__builtin_ia32_movmskps256(__builtin_bit_cast(reg<float>, m)));
  // clang-format off
  constexpr unsigned all = (1U << partition_lanes<T>) - 1;
  // clang-format on
  return EqualLeft ? bits ^ all : bits;
}

// The keys whose bit is set, in order at the bottom; the others above them.
template <class T>
SEQUENCE_ALGORITHMS_TARGET partition_vector<T> compress(partition_vector<T> keys, unsigned bits) {
  // Each lane shifts the table word right by four times its index, so that
  // its own nibble is at its bottom; vpermd reads only the low three bits.
  const std::uint32_t word = permutations<partition_lanes<T>>[bits];
  const auto indices = splat<reg<unsigned>>(word) >> reg<unsigned>{0, 4, 8, 12, 16, 20, 24, 28};
  return __builtin_bit_cast(partition_vector<T>,
                            __builtin_ia32_permvarsi256(__builtin_bit_cast(reg<int>, keys),
                                                        __builtin_bit_cast(reg<int>, indices)));
}

// One compress puts the keys going left at the bottom and the others at the
// top, so the whole vector is stored twice: at `left`, and ending at
// `right_end`.
template <class T>
SEQUENCE_ALGORITHMS_TARGET void store_parts(partition_vector<T> keys, unsigned bits, T* left,
                                            T* right_end) {
  const partition_vector<T> compressed = compress<T>(keys, bits);
  store_keys(left, compressed);
  store_keys(right_end - partition_lanes<T>, compressed);
}

// The insertion sort's registers hold the keys biased as for the compare,
// where there is no unsigned min and max (64-bit keys).
template <class T>
inline constexpr bool run_biased = std::is_unsigned_v<T> && sizeof(T) == 8;

// The run's registers: lanes of the keys' width, of their signedness but
// where biased, so that the lanes compare as the keys do.
template <class T>
using run_vector = reg<std::conditional_t<run_biased<T>, signed_lane<T>, lane<T>>>;

template <class T>
SEQUENCE_ALGORITHMS_TARGET run_vector<T> run_splat(T key) {
  run_vector<T> v = splat<run_vector<T>>(key);
  if constexpr (run_biased<T>) v ^= top_bit<T>();
  return v;
}

template <class T>
SEQUENCE_ALGORITHMS_TARGET void run_store(T* p, run_vector<T> run) {
  if constexpr (run_biased<T>) run ^= top_bit<T>();
  store(p, run);
}

// Lane i of the byte shift within 128-bit halves that vpalignr makes of
// `high` over `low`, by one lane of `lanes`, as an index of the shuffle of
// (low, high): the lane below it in `high`, or the top lane of the half of
// `low` for lane 0 of each half.
constexpr int align_index(int lanes, int i) {
  const int half = lanes / 2;
  const int base = i / half * half;
  return i % half == 0 ? base + half - 1 : lanes + i - 1;
}
template <class V, std::size_t... I>
SEQUENCE_ALGORITHMS_TARGET V align_up(V high, V low, std::index_sequence<I...>) {
  return __builtin_shufflevector(low, high, align_index(sizeof...(I), I)...);
}

// Every lane i of `current` moved up to lane i + 1; lane 0 takes the top lane
// of `previous`. vpalignr shifts only within 128-bit halves, so it is given,
// below `current`, the vector whose low half is the high half of `previous`
// and whose high half is the low half of `current` (vperm2i128).
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET V shift_up(V current, V previous) {
  const auto halves =
      __builtin_shufflevector(__builtin_bit_cast(reg<long long>, previous),
                              __builtin_bit_cast(reg<long long>, current), 2, 3, 4, 5);
  return align_up(current, __builtin_bit_cast(V, halves),
                  std::make_index_sequence<32 / sizeof(T)>());
}

// Lane by lane min(a, b) and max(a, b), in the lanes' signedness.
template <class V>
SEQUENCE_ALGORITHMS_TARGET V min(V a, V b) {
  return a < b ? a : b;
}
template <class V>
SEQUENCE_ALGORITHMS_TARGET V max(V a, V b) {
  return a > b ? a : b;
}

// Lane by lane min(run, max(shifted, key)): see insert_key.
template <class T, class V>
SEQUENCE_ALGORITHMS_TARGET V insert_lanes(V run, V shifted, V key) {
  if constexpr (sizeof(T) == 8) {
    // No 64-bit min or max: both compares are against the key, so they run
    // side by side, and the two blends pick run, key or shifted.
    const V run_greater = run > key;
    const V shifted_greater = shifted > key;
    return run_greater ? (shifted_greater ? shifted : key) : run;
  } else {
    return min(run, max(shifted, key));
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
