// SPDX-License-Identifier: BSL-1.0
// The NEON kernel set, for aarch64 in little-endian order: NEON belongs to
// the base architecture, so every such machine runs it.
#ifndef SEQUENCE_ALGORITHMS_VECTOR_NEON_HPP
#define SEQUENCE_ALGORITHMS_VECTOR_NEON_HPP

#include "common.hpp"

#if (defined(__GNUC__) || defined(__clang__)) && defined(__aarch64__) && defined(__ARM_NEON) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
#define SEQUENCE_ALGORITHMS_HAS_NEON 1
#include <arm_neon.h>

namespace sequence_algorithms::detail::neon {

// Nothing to ask of the compiler.
#define SEQUENCE_ALGORITHMS_TARGET

inline constexpr const char* set_name = "neon";
inline bool machine_runs_it() {
  return true;
}

using vec::lane_for;

// 64-bit keys do not pay: two lanes a register, and no 64-bit min or max for
// the insertion, cost more instructions than the scalar code.
template <class T>
inline constexpr bool pays_for = sizeof(T) < 8;

// Stores of part of a register: none.
inline constexpr bool masked_stores = false;
template <class T, class V>
void run_store_first(T* p, V run, std::ptrdiff_t count);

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

// The per-type overloads, generated for every lane type: the register
// type, and the suffix NEON's intrinsics spell it with.
// clang-format off
#define SEQUENCE_ALGORITHMS_NEON_WIDE(X) \
  X(std::int64_t, int64x2_t, s64) X(std::uint64_t, uint64x2_t, u64)
#define SEQUENCE_ALGORITHMS_NEON_NARROW(X) \
  X(std::int32_t, int32x4_t, s32) X(std::uint32_t, uint32x4_t, u32) \
  X(std::int16_t, int16x8_t, s16) X(std::uint16_t, uint16x8_t, u16) \
  X(std::int8_t, int8x16_t, s8)
// clang-format on

// The register of lanes of type L.
template <class L>
struct lanes_of;
template <>
struct lanes_of<std::uint8_t> {
  using type = uint8x16_t;
};

// A register seen as bytes, and back; uint8x16_t is bytes already.
inline uint8x16_t to_bytes(uint8x16_t v) {
  return v;
}
template <class L>
typename lanes_of<L>::type from_bytes(uint8x16_t b);
template <>
inline uint8x16_t from_bytes<std::uint8_t>(uint8x16_t b) {
  return b;
}

// Lane by lane a < b and a <= b, as all-ones lanes; min and max, which
// NEON has for lanes of up to 32 bits.
// NOLINTBEGIN(bugprone-macro-parentheses): the arguments are type names
#define SEQUENCE_ALGORITHMS_NEON_BYTES(L, V, s) \
  template <>                                   \
  struct lanes_of<L> {                          \
    using type = V;                             \
  };                                            \
  inline uint8x16_t to_bytes(V v) {             \
    return vreinterpretq_u8_##s(v);             \
  }                                             \
  template <>                                   \
  inline V from_bytes<L>(uint8x16_t b) {        \
    return vreinterpretq_##s##_u8(b);           \
  }
#define SEQUENCE_ALGORITHMS_NEON_COMPARE(L, V, s) \
  inline auto lanes_less(V a, V b) {              \
    return vcltq_##s(a, b);                       \
  }                                               \
  inline auto lanes_less_equal(V a, V b) {        \
    return vcleq_##s(a, b);                       \
  }
#define SEQUENCE_ALGORITHMS_NEON_MIN_MAX(L, V, s) \
  inline V minimum(V a, V b) {                    \
    return vminq_##s(a, b);                       \
  }                                               \
  inline V maximum(V a, V b) {                    \
    return vmaxq_##s(a, b);                       \
  }
// NOLINTEND(bugprone-macro-parentheses)
SEQUENCE_ALGORITHMS_NEON_WIDE(SEQUENCE_ALGORITHMS_NEON_BYTES)
SEQUENCE_ALGORITHMS_NEON_NARROW(SEQUENCE_ALGORITHMS_NEON_BYTES)
SEQUENCE_ALGORITHMS_NEON_WIDE(SEQUENCE_ALGORITHMS_NEON_COMPARE)
SEQUENCE_ALGORITHMS_NEON_NARROW(SEQUENCE_ALGORITHMS_NEON_COMPARE)
SEQUENCE_ALGORITHMS_NEON_COMPARE(std::uint8_t, uint8x16_t, u8)
SEQUENCE_ALGORITHMS_NEON_NARROW(SEQUENCE_ALGORITHMS_NEON_MIN_MAX)
SEQUENCE_ALGORITHMS_NEON_MIN_MAX(std::uint8_t, uint8x16_t, u8)
#undef SEQUENCE_ALGORITHMS_NEON_BYTES
#undef SEQUENCE_ALGORITHMS_NEON_COMPARE
#undef SEQUENCE_ALGORITHMS_NEON_MIN_MAX
#undef SEQUENCE_ALGORITHMS_NEON_WIDE
#undef SEQUENCE_ALGORITHMS_NEON_NARROW

// `key` in every lane of type L.
template <class L, class T>
auto splat(T key) {
  const auto u = static_cast<std::make_unsigned_t<L>>(key);
  if constexpr (sizeof(L) == 8) return from_bytes<L>(vreinterpretq_u8_u64(vdupq_n_u64(u)));
  if constexpr (sizeof(L) == 4) return from_bytes<L>(vreinterpretq_u8_u32(vdupq_n_u32(u)));
  if constexpr (sizeof(L) == 2) return from_bytes<L>(vreinterpretq_u8_u16(vdupq_n_u16(u)));
  if constexpr (sizeof(L) == 1) return from_bytes<L>(vdupq_n_u8(u));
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
    return mask_bits(lanes_less_equal(keys, pivot));
  } else {
    return mask_bits(lanes_less(keys, pivot));
  }
}

// How many bits of a mask of up to eight lanes are set: a table, since
// aarch64 has no scalar popcount before CSSC and the vector one takes four
// instructions.
constexpr std::array<std::uint8_t, 256> make_bit_counts() {
  std::array<std::uint8_t, 256> counts{};
  for (unsigned m = 0; m < counts.size(); ++m) {
    counts[m] = static_cast<std::uint8_t>(std::popcount(m));
  }
  return counts;
}
inline constexpr std::array<std::uint8_t, 256> bit_counts = make_bit_counts();
template <class T>
std::ptrdiff_t count_bits(unsigned bits) {
  return bit_counts[bits];
}

// The keys whose bit is set, in order at the bottom; the others above them:
// tbl gathers bytes by the table's indices.
template <class T, class V>
V compress(V keys, unsigned bits) {
  const uint8x16_t indices = vld1q_u8(permutations<T>[bits].data());
  return from_bytes<partition_lane_t<T>>(vqtbl1q_u8(to_bytes(keys), indices));
}

// One compress puts the keys going left at the bottom and the others at the
// top, so the whole vector is stored twice: at `left`, and ending at
// `right_end`.
template <class T, class V>
void store_parts(V keys, unsigned bits, T* left, T* right_end) {
  const V compressed = compress<T>(keys, bits);
  store_keys(left, compressed);
  store_keys(right_end - partition_lanes<T>, compressed);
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

// Lane by lane min(run, max(shifted, key)): see insert_key.
template <class T, class V>
V insert_lanes(V run, V shifted, V key) {
  if constexpr (sizeof(T) == 8) {
    // No 64-bit min or max: both compares are against the key, so they run
    // side by side, and the two selects pick run, key or shifted.
    const uint64x2_t run_greater = lanes_less(key, run);
    const uint64x2_t shifted_greater = lanes_less(key, shifted);
    if constexpr (std::is_signed_v<T>) {
      return vbslq_s64(run_greater, vbslq_s64(shifted_greater, shifted, key), run);
    } else {
      return vbslq_u64(run_greater, vbslq_u64(shifted_greater, shifted, key), run);
    }
  } else {
    return minimum(run, maximum(shifted, key));
  }
}

// Records by a key member take the scalar block partition.
template <class Key, std::size_t S>
inline constexpr bool record_keys = false;
namespace kernels {
template <bool EqualLeft, bool Down, std::size_t S, class Key>
int misplaced_records(const void* first, std::ptrdiff_t offset, Key pivot, bool right,
                      unsigned char* out);
}  // namespace kernels

#include "algorithms.hpp"
#undef SEQUENCE_ALGORITHMS_TARGET

}  // namespace sequence_algorithms::detail::neon

namespace sequence_algorithms::detail {
using neon_kernels = neon::kernel_set;
}  // namespace sequence_algorithms::detail

#endif
#endif  // SEQUENCE_ALGORITHMS_VECTOR_NEON_HPP
