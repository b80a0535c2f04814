// The sort's instruction-set layer: a partition and a straight insertion sort
// for contiguous arrays of integer keys, done in vector registers.
//
// What the sort may call, all in namespace sequence_algorithms::detail:
//
//   vector_key<T>            T is an integer type other than bool, of 1, 2, 4
//                            or 8 bytes; the calls below take only such T.
//   vector_enabled()         true if this build has a vector path and this
//                            machine runs it, and the test switch is on. On
//                            x86-64 that is AVX2, looked up once at run time;
//                            on aarch64 NEON, always there; elsewhere never.
//   vector_switch()          the switch, on by default; only tests turn it off
//                            so that the scalar sort is tested on every machine.
//   vector_partition(a, n, pivot, equal_left)
//                            partitions [a, a + n), n >= 0, in place: the keys
//                            that go left (key < pivot, or key <= pivot if
//                            equal_left) come first, in no particular order;
//                            returns how many went left. It reads and writes
//                            nothing outside the range and allocates nothing.
//   vector_partition_runs(a, n, pivot, equal_left, swapped)
//                            the same, for keys that run in order: a two-cursor
//                            partition that swaps only misplaced pairs and
//                            skips the keys already on their side a vector at
//                            a time; `swapped` tells whether any moved.
//   vector_insert_sort(a, n) sorts [a, a + n), 0 <= n <= vector_insertion_limit,
//                            by straight insertion; on integer keys the result
//                            is the scalar insertion sort's.
//
// Both sorting calls require vector_enabled(): on x86-64 they run AVX2
// instructions. Where no vector path is built they are plain scalar code, so
// that a caller compiles everywhere and only vector_enabled() decides.
//
// The instruction sets meet the algorithms in a few operations per key type
// (load, store, compare to a bit mask, compress, lane shift, min and max),
// written once for AVX2 and once for NEON in namespace detail::vec; the
// partition and the insertion are written once, over those operations.
#ifndef SEQUENCE_ALGORITHMS_VECTOR_HPP
#define SEQUENCE_ALGORITHMS_VECTOR_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define SEQUENCE_ALGORITHMS_AVX2 1
#include <immintrin.h>
// Compiles one function for AVX2 whatever the build's -march, so that a
// generic build carries the vector path and takes it only where the CPU has it.
#define SEQUENCE_ALGORITHMS_VECTOR_TARGET __attribute__((target("avx2,popcnt")))
#elif (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__) && defined(__ARM_NEON) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define SEQUENCE_ALGORITHMS_NEON 1
#include <arm_neon.h>
// NEON belongs to the base architecture: nothing to ask for.
#define SEQUENCE_ALGORITHMS_VECTOR_TARGET
#else
#define SEQUENCE_ALGORITHMS_VECTOR_TARGET
#endif

namespace sequence_algorithms::detail {

// Integer keys, which the vector code handles as the fixed-width integers
// of their size and signedness.
template <class T>
concept vector_key = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool> &&
                     (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

// The longest range vector_insert_sort takes: the sort's own insertion limit.
inline constexpr std::ptrdiff_t vector_insertion_limit = 32;

namespace vec {

// Which lane of a vector of `lanes` keys a compress moves to `position`, for
// the keys whose bit is set in `mask` going left: first the lanes of the set
// bits, in order, then the others, in order. The partition stores the whole
// vector at both ends, so the keys going right must stand at the top.
constexpr int lane_for(unsigned mask, int lanes, int position) {
  for (int pass = 0; pass < 2; ++pass) {
    for (int lane = 0; lane < lanes; ++lane) {
      const bool left = ((mask >> lane) & 1U) != 0;
      if (left == (pass == 0) && position-- == 0) return lane;
    }
  }
  return -1;
}

// True if `key` goes left of `pivot`: the scalar test, for the partition's
// tail and for builds without a vector path.
template <bool EqualLeft, class T>
bool goes_left(T key, T pivot) {
  if constexpr (EqualLeft) {
    return !(pivot < key);
  } else {
    return key < pivot;
  }
}

// Partitions `count` keys read from `from` into the hole [left, right_end)
// of exactly `count` slots; returns the new end of the left part. Each key is
// written both to the next left slot and to the next right slot, and only the
// count of its side moves on: there is no branch on the data, and the copy on
// the wrong side lies in what is still the hole, so a later key overwrites it.
template <bool EqualLeft, class T>
T* place_scalar(const T* from, std::ptrdiff_t count, T pivot, T* left, T* right_end) {
  assert(right_end - left == count);
  for (std::ptrdiff_t i = 0; i < count; ++i) {
    const T key = from[i];
    const bool l = goes_left<EqualLeft>(key, pivot);
    *left = key;
    *(right_end - 1) = key;
    left += static_cast<std::ptrdiff_t>(l);
    right_end -= static_cast<std::ptrdiff_t>(!l);
  }
  return left;
}

#if defined(SEQUENCE_ALGORITHMS_AVX2)

// ---- AVX2 ----------------------------------------------------------------
//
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
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i splat(T key) {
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
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i top_bit() {
  return splat<T>(static_cast<T>(T{1} << (8 * sizeof(T) - 1)));
}

// partition_lanes<T> keys from p, each in its own 32- or 64-bit lane.
template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i load_keys(const T* p) {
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
SEQUENCE_ALGORITHMS_VECTOR_TARGET void store_keys(T* p, __m256i v) {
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
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i pivot_keys(T pivot) {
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
SEQUENCE_ALGORITHMS_VECTOR_TARGET unsigned left_bits(__m256i keys, __m256i pivot) {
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
  constexpr unsigned all = (1U << partition_lanes<T>)-1;
  return EqualLeft ? bits ^ all : bits;
}

// The keys whose bit is set, in order at the bottom; the others above them.
template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i compress(__m256i keys, unsigned bits) {
  // Each lane shifts the table word right by four times its index, so that
  // its own nibble is at its bottom; vpermd reads only the low three bits.
  const int word = static_cast<int>(permutations<partition_lanes<T>>[bits]);
  const __m256i indices =
      _mm256_srlv_epi32(_mm256_set1_epi32(word), _mm256_setr_epi32(0, 4, 8, 12, 16, 20, 24, 28));
  return _mm256_permutevar8x32_epi32(keys, indices);
}

SEQUENCE_ALGORITHMS_VECTOR_TARGET inline std::ptrdiff_t count_bits(unsigned bits) {
  return _mm_popcnt_u32(bits);
}

// The insertion sort's registers hold the keys biased as for the compare,
// where there is no unsigned min and max (64-bit keys).
template <class T>
inline constexpr bool run_biased = std::is_unsigned_v<T> && sizeof(T) == 8;

template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i run_splat(T key) {
  __m256i v = splat<T>(key);
  if constexpr (run_biased<T>) v = _mm256_xor_si256(v, top_bit<T>());
  return v;
}

template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET void run_store(T* p, __m256i run) {
  if constexpr (run_biased<T>) run = _mm256_xor_si256(run, top_bit<T>());
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), run);
}

// Every lane i of `current` moved up to lane i + 1; lane 0 takes the top lane
// of `previous`. vpalignr shifts only within 128-bit halves, so it is given,
// below `current`, the vector whose low half is the high half of `previous`
// and whose high half is the low half of `current`.
template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i shift_up(__m256i current, __m256i previous) {
  const __m256i below = _mm256_permute2x128_si256(previous, current, 0x21);
  return _mm256_alignr_epi8(current, below, 16 - static_cast<int>(sizeof(T)));
}

// Lane by lane min(run, max(shifted, key)): see insert_key.
template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET __m256i insert_lanes(__m256i run, __m256i shifted, __m256i key) {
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

#elif defined(SEQUENCE_ALGORITHMS_NEON)

// ---- NEON ----------------------------------------------------------------
//
// 128-bit registers. The partition widens 8-bit keys to 16 bits, eight at a
// time, so that no key type needs a table of more than 256 masks; the
// insertion sort works on the keys' own width. The vector types differ by
// lane type, so each operation is a set of overloads. Loads and stores go
// through bytes, which may alias any key type.

// Keys in one partition vector, and in one register of the insertion's run.
template <class T>
inline constexpr std::ptrdiff_t partition_lanes = sizeof(T) <= 2 ? 8 : 16 / sizeof(T);
template <class T>
inline constexpr std::ptrdiff_t run_lanes = static_cast<std::ptrdiff_t>(16 / sizeof(T));

// The fixed-width integer of T's signedness and of `Bytes` bytes.
template <class T, std::size_t Bytes>
using lane_t = std::conditional_t<
    Bytes == 8, std::conditional_t<std::is_signed_v<T>, std::int64_t, std::uint64_t>,
    std::conditional_t<
        Bytes == 4, std::conditional_t<std::is_signed_v<T>, std::int32_t, std::uint32_t>,
        std::conditional_t<Bytes == 2,
                           std::conditional_t<std::is_signed_v<T>, std::int16_t, std::uint16_t>,
                           std::conditional_t<std::is_signed_v<T>, std::int8_t, std::uint8_t>>>>;

// The lanes of a partition: T's own, or 16 bits for 8-bit keys.
template <class T>
using partition_lane_t = lane_t<T, sizeof(T) == 1 ? 2 : sizeof(T)>;

// tbl byte indices for every mask of `Lanes` lanes of `Bytes` bytes.
template <int Lanes, int Bytes>
constexpr auto make_permutations() {
  std::array<std::array<std::uint8_t, 16>, 1U << Lanes> table{};
  for (unsigned mask = 0; mask < table.size(); ++mask) {
    for (int p = 0; p < 16; ++p) {
      table[mask][static_cast<std::size_t>(p)] =
          static_cast<std::uint8_t>(lane_for(mask, Lanes, p / Bytes) * Bytes + p % Bytes);
    }
  }
  return table;
}
template <class T>
inline constexpr auto permutations = make_permutations<
    static_cast<int>(partition_lanes<T>), static_cast<int>(sizeof(partition_lane_t<T>))>();

// A register of lanes of type L seen as bytes, and back.
template <class L>
auto from_bytes(uint8x16_t b) {
  if constexpr (std::same_as<L, std::int64_t>) return vreinterpretq_s64_u8(b);
  if constexpr (std::same_as<L, std::uint64_t>) return vreinterpretq_u64_u8(b);
  if constexpr (std::same_as<L, std::int32_t>) return vreinterpretq_s32_u8(b);
  if constexpr (std::same_as<L, std::uint32_t>) return vreinterpretq_u32_u8(b);
  if constexpr (std::same_as<L, std::int16_t>) return vreinterpretq_s16_u8(b);
  if constexpr (std::same_as<L, std::uint16_t>) return vreinterpretq_u16_u8(b);
  if constexpr (std::same_as<L, std::int8_t>) return vreinterpretq_s8_u8(b);
  if constexpr (std::same_as<L, std::uint8_t>) return b;
}
inline uint8x16_t to_bytes(int64x2_t v) {
  return vreinterpretq_u8_s64(v);
}
inline uint8x16_t to_bytes(uint64x2_t v) {
  return vreinterpretq_u8_u64(v);
}
inline uint8x16_t to_bytes(int32x4_t v) {
  return vreinterpretq_u8_s32(v);
}
inline uint8x16_t to_bytes(uint32x4_t v) {
  return vreinterpretq_u8_u32(v);
}
inline uint8x16_t to_bytes(int16x8_t v) {
  return vreinterpretq_u8_s16(v);
}
inline uint8x16_t to_bytes(uint16x8_t v) {
  return vreinterpretq_u8_u16(v);
}
inline uint8x16_t to_bytes(int8x16_t v) {
  return vreinterpretq_u8_s8(v);
}
inline uint8x16_t to_bytes(uint8x16_t v) {
  return v;
}

// `key` in every lane of type L.
template <class L, class T>
auto splat(T key) {
  const auto u = static_cast<std::make_unsigned_t<L>>(key);
  if constexpr (sizeof(L) == 8) return from_bytes<L>(vreinterpretq_u8_u64(vdupq_n_u64(u)));
  if constexpr (sizeof(L) == 4) return from_bytes<L>(vreinterpretq_u8_u32(vdupq_n_u32(u)));
  if constexpr (sizeof(L) == 2) return from_bytes<L>(vreinterpretq_u8_u16(vdupq_n_u16(u)));
  if constexpr (sizeof(L) == 1) return from_bytes<L>(vdupq_n_u8(u));
}

// Lane by lane a < b and a <= b, as all-ones lanes.
inline uint64x2_t less(int64x2_t a, int64x2_t b) {
  return vcltq_s64(a, b);
}
inline uint64x2_t less(uint64x2_t a, uint64x2_t b) {
  return vcltq_u64(a, b);
}
inline uint32x4_t less(int32x4_t a, int32x4_t b) {
  return vcltq_s32(a, b);
}
inline uint32x4_t less(uint32x4_t a, uint32x4_t b) {
  return vcltq_u32(a, b);
}
inline uint16x8_t less(int16x8_t a, int16x8_t b) {
  return vcltq_s16(a, b);
}
inline uint16x8_t less(uint16x8_t a, uint16x8_t b) {
  return vcltq_u16(a, b);
}
inline uint64x2_t less_equal(int64x2_t a, int64x2_t b) {
  return vcleq_s64(a, b);
}
inline uint64x2_t less_equal(uint64x2_t a, uint64x2_t b) {
  return vcleq_u64(a, b);
}
inline uint32x4_t less_equal(int32x4_t a, int32x4_t b) {
  return vcleq_s32(a, b);
}
inline uint32x4_t less_equal(uint32x4_t a, uint32x4_t b) {
  return vcleq_u32(a, b);
}
inline uint16x8_t less_equal(int16x8_t a, int16x8_t b) {
  return vcleq_s16(a, b);
}
inline uint16x8_t less_equal(uint16x8_t a, uint16x8_t b) {
  return vcleq_u16(a, b);
}

// Bit i set if lane i of a compare's result is set: NEON has no movemask,
// so each lane keeps its own bit and the lanes are summed.
inline unsigned mask_bits(uint64x2_t m) {
  const std::uint64_t weights[] = {1, 2};
  return static_cast<unsigned>(vaddvq_u64(vandq_u64(m, vld1q_u64(weights))));
}
inline unsigned mask_bits(uint32x4_t m) {
  const std::uint32_t weights[] = {1, 2, 4, 8};
  return vaddvq_u32(vandq_u32(m, vld1q_u32(weights)));
}
inline unsigned mask_bits(uint16x8_t m) {
  const std::uint16_t weights[] = {1, 2, 4, 8, 16, 32, 64, 128};
  return vaddvq_u16(vandq_u16(m, vld1q_u16(weights)));
}

inline int8x8_t narrow(int16x8_t v) {
  return vmovn_s16(v);
}
inline uint8x8_t narrow(uint16x8_t v) {
  return vmovn_u16(v);
}
inline uint8x8_t bytes_of(int8x8_t v) {
  return vreinterpret_u8_s8(v);
}
inline uint8x8_t bytes_of(uint8x8_t v) {
  return v;
}

// partition_lanes<T> keys from p, each in a lane of partition_lane_t<T>.
template <class T>
auto load_keys(const T* p) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(p);
  if constexpr (sizeof(T) == 1) {
    const uint8x8_t b = vld1_u8(bytes);
    if constexpr (std::is_signed_v<T>) {
      return vmovl_s8(vreinterpret_s8_u8(b));
    } else {
      return vmovl_u8(b);
    }
  } else {
    return from_bytes<partition_lane_t<T>>(vld1q_u8(bytes));
  }
}

// Stores what load_keys loaded: 8-bit keys are cut back to their width,
// which loses nothing since they were widened from it.
template <class T, class V>
void store_keys(T* p, V v) {
  auto* bytes = reinterpret_cast<std::uint8_t*>(p);
  if constexpr (sizeof(T) == 1) {
    vst1_u8(bytes, bytes_of(narrow(v)));
  } else {
    vst1q_u8(bytes, to_bytes(v));
  }
}

template <class T>
auto pivot_keys(T pivot) {
  return splat<partition_lane_t<T>>(pivot);
}

// Bit i set if key i of `keys` goes left of the pivot.
template <bool EqualLeft, class T, class V>
unsigned left_bits(V keys, V pivot) {
  if constexpr (EqualLeft) {
    return mask_bits(less_equal(keys, pivot));
  } else {
    return mask_bits(less(keys, pivot));
  }
}

// The keys whose bit is set, in order at the bottom; the others above them:
// tbl gathers bytes by the table's indices.
template <class T, class V>
V compress(V keys, unsigned bits) {
  const uint8x16_t indices = vld1q_u8(permutations<T>[bits].data());
  return from_bytes<partition_lane_t<T>>(vqtbl1q_u8(to_bytes(keys), indices));
}

inline std::ptrdiff_t count_bits(unsigned bits) {
  return std::popcount(bits);
}

template <class T>
auto run_splat(T key) {
  return splat<lane_t<T, sizeof(T)>>(key);
}

template <class T, class V>
void run_store(T* p, V run) {
  vst1q_u8(reinterpret_cast<std::uint8_t*>(p), to_bytes(run));
}

// Every lane i of `current` moved up to lane i + 1; lane 0 takes the top lane
// of `previous`: ext takes 16 bytes from the pair, starting one key below the
// top of `previous`.
template <class T, class V>
V shift_up(V current, V previous) {
  constexpr int start = 16 - static_cast<int>(sizeof(T));
  return from_bytes<lane_t<T, sizeof(T)>>(vextq_u8(to_bytes(previous), to_bytes(current), start));
}

inline int32x4_t minimum(int32x4_t a, int32x4_t b) {
  return vminq_s32(a, b);
}
inline uint32x4_t minimum(uint32x4_t a, uint32x4_t b) {
  return vminq_u32(a, b);
}
inline int16x8_t minimum(int16x8_t a, int16x8_t b) {
  return vminq_s16(a, b);
}
inline uint16x8_t minimum(uint16x8_t a, uint16x8_t b) {
  return vminq_u16(a, b);
}
inline int8x16_t minimum(int8x16_t a, int8x16_t b) {
  return vminq_s8(a, b);
}
inline uint8x16_t minimum(uint8x16_t a, uint8x16_t b) {
  return vminq_u8(a, b);
}
inline int32x4_t maximum(int32x4_t a, int32x4_t b) {
  return vmaxq_s32(a, b);
}
inline uint32x4_t maximum(uint32x4_t a, uint32x4_t b) {
  return vmaxq_u32(a, b);
}
inline int16x8_t maximum(int16x8_t a, int16x8_t b) {
  return vmaxq_s16(a, b);
}
inline uint16x8_t maximum(uint16x8_t a, uint16x8_t b) {
  return vmaxq_u16(a, b);
}
inline int8x16_t maximum(int8x16_t a, int8x16_t b) {
  return vmaxq_s8(a, b);
}
inline uint8x16_t maximum(uint8x16_t a, uint8x16_t b) {
  return vmaxq_u8(a, b);
}

// Lane by lane min(run, max(shifted, key)): see insert_key.
template <class T, class V>
V insert_lanes(V run, V shifted, V key) {
  if constexpr (sizeof(T) == 8) {
    // No 64-bit min or max: both compares are against the key, so they run
    // side by side, and the two selects pick run, key or shifted.
    const uint64x2_t run_greater = less(key, run);
    const uint64x2_t shifted_greater = less(key, shifted);
    if constexpr (std::is_signed_v<T>) {
      return vbslq_s64(run_greater, vbslq_s64(shifted_greater, shifted, key), run);
    } else {
      return vbslq_u64(run_greater, vbslq_u64(shifted_greater, shifted, key), run);
    }
  } else {
    return minimum(run, maximum(shifted, key));
  }
}

#endif

#if defined(SEQUENCE_ALGORITHMS_AVX2) || defined(SEQUENCE_ALGORITHMS_NEON)

// ---- The partition and the insertion, over the operations above ---------

// Vectors a partition step reads from one end before it looks at the gaps
// again: enough independent work to hide the loads and the table lookups,
// and few enough that the keys held aside stay small.
inline constexpr std::ptrdiff_t partition_unroll = 4;

// Compresses `keys` and stores the whole vector twice: at `left`, where the
// keys going left land in order and the others spill above them, and ending
// at `right_end`, where the keys going right land at the top and the others
// spill below them. Then each end moves on by its own count, so what
// spilled lies in the free slots between the two parts, to be overwritten.
template <bool EqualLeft, class T, class V, class P>
SEQUENCE_ALGORITHMS_VECTOR_TARGET void place_vector(V keys, P pivot, T*& left, T*& right_end) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  const unsigned bits = left_bits<EqualLeft, T>(keys, pivot);
  const V compressed = compress<T>(keys, bits);
  store_keys(left, compressed);
  store_keys(right_end - lanes, compressed);
  const std::ptrdiff_t l = count_bits(bits);
  left += l;
  right_end -= lanes - l;
}

// Partitions [a, a + n): the keys that go left end in [a, a + l), the others
// in [a + l, a + n); returns l. After vqsort's partition (Blacher, Giesen,
// Sanders, Wassenberg).
//
// Keys are read from both ends and written to both ends: the left part grows
// up from `a`, the right part down from `a + n`. The first and the last
// `edge` keys are first copied aside, which leaves 2 * edge free slots, in
// two gaps: between the left part and the unread keys in front, and between
// the unread keys at the back and the right part. Reading a key frees one
// slot and placing it fills one, so the two gaps always add up to 2 * edge.
// Each step reads `block` keys from the end with the smaller gap: that end
// then has at least `block` free slots and the other at least `edge`, and
// the stores of one step reach no further than `block` keys past either
// cursor, so no store can overwrite a key not read yet. Once every key of
// the range is read, the free slots are one hole, filled with the keys held
// aside: by whole vectors while the hole holds two, so that the two stores
// of a vector neither overlap nor leave the hole, then by scalar code.
template <bool EqualLeft, class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET std::ptrdiff_t partition_keys(T* a, std::ptrdiff_t n, T pivot) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  constexpr std::ptrdiff_t block = partition_unroll * lanes;
  constexpr std::ptrdiff_t edge = block;
  using V = decltype(load_keys(a));
  // The keys held aside from both ends, and the fewer than `lanes` that are
  // left between the cursors when no whole vector is.
  T aside[2 * edge + lanes];
  std::ptrdiff_t held = n;
  const auto p = pivot_keys(pivot);
  T* left = a;           // the left part is [a, left)
  T* right_end = a + n;  // the right part is [right_end, a + n)

  if (n < 2 * edge) {
    std::copy(a, a + n, aside);
  } else {
    std::copy(a, a + edge, aside);
    std::copy(a + n - edge, a + n, aside + edge);
    const T* front = a + edge;  // the unread keys are [front, back)
    const T* back = a + n - edge;
    while (back - front >= block) {
      V keys[partition_unroll];
      if (front - left <= edge) {
        for (std::ptrdiff_t i = 0; i < partition_unroll; ++i)
          keys[i] = load_keys(front + i * lanes);
        front += block;
      } else {
        back -= block;
        for (std::ptrdiff_t i = 0; i < partition_unroll; ++i) keys[i] = load_keys(back + i * lanes);
      }
      for (const V& k : keys) place_vector<EqualLeft>(k, p, left, right_end);
    }
    // The same, a vector at a time.
    while (back - front >= lanes) {
      V keys;
      if (front - left <= edge) {
        keys = load_keys(front);
        front += lanes;
      } else {
        back -= lanes;
        keys = load_keys(back);
      }
      place_vector<EqualLeft>(keys, p, left, right_end);
    }
    std::copy(front, back, aside + 2 * edge);
    held = 2 * edge + (back - front);
  }

  // Every key is read or held: [left, right_end) is the hole, of `held` slots.
  const T* from = aside;
  for (; held >= 2 * lanes; held -= lanes, from += lanes) {
    place_vector<EqualLeft>(load_keys(from), p, left, right_end);
  }
  left = place_scalar<EqualLeft>(from, held, pivot, left, right_end);
  return left - a;
}

// One register's part of insert_key: `previous` is the register below it
// before the insertion, and becomes this one.
template <class T, class V>
SEQUENCE_ALGORITHMS_VECTOR_TARGET bool insert_into(V& run, V& previous, V key) {
  const V shifted = shift_up<T>(run, previous);
  previous = run;
  run = insert_lanes<T>(run, shifted, key);
  return true;
}

// Inserts `key` into the sorted run in the first `used` registers of `run`,
// whose lanes above the run hold the largest key (so the run is sorted
// through all of them): lane j becomes min(run[j], max(run[j - 1], key)).
// Below the key's place, run[j] <= key and the lane keeps run[j]; at its
// place, run[j - 1] <= key < run[j] and the lane takes the key; above it,
// run[j - 1] > key and the lane takes run[j - 1]. So the keys greater than
// `key` move up one lane, as in the scalar insertion, and one compare of
// every lane finds the place. Registers beyond `used` hold only the largest
// key and would keep it, so they are skipped.
template <class T, class V, std::size_t Registers, std::size_t... R>
SEQUENCE_ALGORITHMS_VECTOR_TARGET void insert_key(V (&run)[Registers], V key, std::size_t used,
                                                  std::index_sequence<R...>) {
  V previous = key;  // below lane 0: max(key, key) is the key
  // A fold rather than a loop: one copy of the step per register, with
  // constant indices, so that the run stays in registers instead of memory.
  (void)((R < used && insert_into<T>(run[R], previous, key)) && ...);
}

// Sorts [a, a + n), n <= vector_insertion_limit, by straight insertion of
// each key into the sorted run before it, the run held in registers.
template <class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET void insert_sort_keys(T* a, std::ptrdiff_t n) {
  constexpr std::ptrdiff_t lanes = run_lanes<T>;
  constexpr std::size_t registers = vector_insertion_limit / lanes;
  static_assert(vector_insertion_limit % lanes == 0, "whole registers hold the longest run");
  assert(n <= vector_insertion_limit);
  using V = decltype(run_splat<T>(T{}));
  V run[registers];
  for (V& r : run) r = run_splat<T>(std::numeric_limits<T>::max());
  for (std::ptrdiff_t i = 0; i < n; ++i) {
    insert_key<T>(run, run_splat<T>(a[i]), static_cast<std::size_t>(i / lanes) + 1,
                  std::make_index_sequence<registers>());
  }
  // The registers go out whole to a local copy, so that no store runs past
  // the range.
  T sorted[vector_insertion_limit];
  for (std::size_t r = 0; r < registers; ++r) run_store(sorted + r * lanes, run[r]);
  std::copy(sorted, sorted + n, a);
}

// How many keys at the front of [first, last) go left; at most `lanes`
// keys are looked at past the first one that does not.
template <bool EqualLeft, class T, class P>
SEQUENCE_ALGORITHMS_VECTOR_TARGET std::ptrdiff_t left_run(const T* first, const T* last, P pivot) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  constexpr unsigned all = (1U << lanes) - 1;
  const T* p = first;
  for (; last - p >= lanes; p += lanes) {
    const unsigned bits = left_bits<EqualLeft, T>(load_keys(p), pivot);
    if (bits != all) return (p - first) + std::countr_one(bits);
  }
  return p - first;
}

// How many keys at the back of [first, last) go right, looked at a vector
// at a time from the back.
template <bool EqualLeft, class T, class P>
SEQUENCE_ALGORITHMS_VECTOR_TARGET std::ptrdiff_t right_run(const T* first, const T* last, P pivot) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  const T* p = last;
  for (; p - first >= lanes; p -= lanes) {
    const unsigned bits = left_bits<EqualLeft, T>(load_keys(p - lanes), pivot);
    // The highest key that goes left ends the run.
    if (bits != 0) return (last - p) + (lanes - 1 - (31 - std::countl_zero(bits)));
  }
  return last - p;
}

// The two-cursor partition of [a, a + n) for keys that run in order: as
// the scalar one, but each cursor skips the keys already on their side a
// vector at a time once it has passed a few one at a time, so a long run
// costs a compare per vector and a short one no more than the scalar scan.
// Returns how many keys went left; `swapped` tells whether any moved.
template <bool EqualLeft, class T>
SEQUENCE_ALGORITHMS_VECTOR_TARGET std::ptrdiff_t partition_runs_keys(T* a, std::ptrdiff_t n,
                                                                     T pivot, bool& swapped) {
  constexpr int scalar_steps = 4;  // keys a cursor tries alone before it takes vectors
  const auto p = pivot_keys(pivot);
  T* first = a;
  T* last = a + n;
  bool moved = false;  // kept local: a store through `swapped` each step is slower
  for (;;) {
    for (int k = 0; first != last && goes_left<EqualLeft>(*first, pivot); ++k, ++first) {
      if (k == scalar_steps) {
        first += left_run<EqualLeft>(first, last, p);
        while (first != last && goes_left<EqualLeft>(*first, pivot)) ++first;
        break;
      }
    }
    if (first == last) break;
    // *first goes right, so the scan from the back stops at it at the latest.
    for (int k = 0; first != last && !goes_left<EqualLeft>(*(last - 1), pivot); ++k, --last) {
      if (k == scalar_steps) {
        last -= right_run<EqualLeft>(first, last, p);
        while (first != last && !goes_left<EqualLeft>(*(last - 1), pivot)) --last;
        break;
      }
    }
    if (first == last) break;
    std::swap(*first++, *--last);
    moved = true;
  }
  swapped = moved;
  return first - a;
}

#else

// ---- No vector path: scalar code with the same contracts -----------------

template <bool EqualLeft, class T>
std::ptrdiff_t partition_runs_keys(T* a, std::ptrdiff_t n, T pivot, bool& swapped) {
  T* first = a;
  T* last = a + n;
  swapped = false;
  for (;;) {
    while (first != last && goes_left<EqualLeft>(*first, pivot)) ++first;
    while (first != last && !goes_left<EqualLeft>(*(last - 1), pivot)) --last;
    if (first == last) return first - a;
    // *first goes right and *(last - 1) goes left, so they are two keys.
    std::swap(*first++, *--last);
    swapped = true;
  }
}

template <bool EqualLeft, class T>
std::ptrdiff_t partition_keys(T* a, std::ptrdiff_t n, T pivot) {
  bool swapped = false;
  return partition_runs_keys<EqualLeft>(a, n, pivot, swapped);
}

template <class T>
void insert_sort_keys(T* a, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 1; i < n; ++i) {
    const T key = a[i];
    std::ptrdiff_t j = i;
    for (; j > 0 && key < a[j - 1]; --j) a[j] = a[j - 1];
    a[j] = key;
  }
}

#endif

}  // namespace vec

// The test switch: on unless a test turns it off.
inline bool& vector_switch() {
  static bool on = true;
  return on;
}

// True if this machine runs the vector code this build carries.
inline bool vector_supported() {
#if defined(SEQUENCE_ALGORITHMS_AVX2)
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return avx2;
#elif defined(SEQUENCE_ALGORITHMS_NEON)
  return true;
#else
  return false;
#endif
}

// True if the sort should take the vector path.
inline bool vector_enabled() {
  return vector_supported() && vector_switch();
}

// Partitions [a, a + n) in place, the keys less than the pivot (or not
// greater, if equal_left) first; returns how many they are. Requires
// vector_supported().
template <vector_key T>
std::ptrdiff_t vector_partition(T* a, std::ptrdiff_t n, T pivot, bool equal_left) {
  assert(n >= 0 && vector_supported());
  return equal_left ? vec::partition_keys<true>(a, n, pivot)
                    : vec::partition_keys<false>(a, n, pivot);
}

// The same partition for keys that run in order: only misplaced pairs are
// swapped, so the runs survive; `swapped` tells whether any moved.
// Requires vector_supported().
template <vector_key T>
std::ptrdiff_t vector_partition_runs(T* a, std::ptrdiff_t n, T pivot, bool equal_left,
                                     bool& swapped) {
  assert(n >= 0 && vector_supported());
  return equal_left ? vec::partition_runs_keys<true>(a, n, pivot, swapped)
                    : vec::partition_runs_keys<false>(a, n, pivot, swapped);
}

// Sorts [a, a + n), n <= vector_insertion_limit, by straight insertion.
// Requires vector_supported().
template <vector_key T>
void vector_insert_sort(T* a, std::ptrdiff_t n) {
  assert(n >= 0 && n <= vector_insertion_limit && vector_supported());
  vec::insert_sort_keys(a, n);
}

}  // namespace sequence_algorithms::detail
#undef SEQUENCE_ALGORITHMS_VECTOR_TARGET
#undef SEQUENCE_ALGORITHMS_AVX2
#undef SEQUENCE_ALGORITHMS_NEON

#endif  // SEQUENCE_ALGORITHMS_VECTOR_HPP
