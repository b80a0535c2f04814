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
  typedef E type __attribute__((vector_size(Bytes)));  // NOLINT(modernize-use-using): see above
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

// The tables the partition reads, for 64-bit keys (4 lanes) and for the
// others (8), written out as make_permutations makes them (a test checks
// that they agree): evaluated as constants, they would cost every compile
// that includes this header some hundredths of a second.
template <int Lanes>
inline constexpr std::array<std::uint32_t, 1U << Lanes> permutations = make_permutations<Lanes>();
template <>
inline constexpr std::array<std::uint32_t, 16> permutations<4> = {
    0x76543210, 0x76543210, 0x76541032, 0x76543210, 0x76321054, 0x76325410, 0x76105432, 0x76543210,
    0x54321076, 0x54327610, 0x54107632, 0x54763210, 0x32107654, 0x32765410, 0x10765432, 0x76543210,
};
template <>
inline constexpr std::array<std::uint32_t, 256> permutations<8> = {
    0x76543210, 0x76543210, 0x76543201, 0x76543210, 0x76543102, 0x76543120, 0x76543021, 0x76543210,
    0x76542103, 0x76542130, 0x76542031, 0x76542310, 0x76541032, 0x76541320, 0x76540321, 0x76543210,
    0x76532104, 0x76532140, 0x76532041, 0x76532410, 0x76531042, 0x76531420, 0x76530421, 0x76534210,
    0x76521043, 0x76521430, 0x76520431, 0x76524310, 0x76510432, 0x76514320, 0x76504321, 0x76543210,
    0x76432105, 0x76432150, 0x76432051, 0x76432510, 0x76431052, 0x76431520, 0x76430521, 0x76435210,
    0x76421053, 0x76421530, 0x76420531, 0x76425310, 0x76410532, 0x76415320, 0x76405321, 0x76453210,
    0x76321054, 0x76321540, 0x76320541, 0x76325410, 0x76310542, 0x76315420, 0x76305421, 0x76354210,
    0x76210543, 0x76215430, 0x76205431, 0x76254310, 0x76105432, 0x76154320, 0x76054321, 0x76543210,
    0x75432106, 0x75432160, 0x75432061, 0x75432610, 0x75431062, 0x75431620, 0x75430621, 0x75436210,
    0x75421063, 0x75421630, 0x75420631, 0x75426310, 0x75410632, 0x75416320, 0x75406321, 0x75463210,
    0x75321064, 0x75321640, 0x75320641, 0x75326410, 0x75310642, 0x75316420, 0x75306421, 0x75364210,
    0x75210643, 0x75216430, 0x75206431, 0x75264310, 0x75106432, 0x75164320, 0x75064321, 0x75643210,
    0x74321065, 0x74321650, 0x74320651, 0x74326510, 0x74310652, 0x74316520, 0x74306521, 0x74365210,
    0x74210653, 0x74216530, 0x74206531, 0x74265310, 0x74106532, 0x74165320, 0x74065321, 0x74653210,
    0x73210654, 0x73216540, 0x73206541, 0x73265410, 0x73106542, 0x73165420, 0x73065421, 0x73654210,
    0x72106543, 0x72165430, 0x72065431, 0x72654310, 0x71065432, 0x71654320, 0x70654321, 0x76543210,
    0x65432107, 0x65432170, 0x65432071, 0x65432710, 0x65431072, 0x65431720, 0x65430721, 0x65437210,
    0x65421073, 0x65421730, 0x65420731, 0x65427310, 0x65410732, 0x65417320, 0x65407321, 0x65473210,
    0x65321074, 0x65321740, 0x65320741, 0x65327410, 0x65310742, 0x65317420, 0x65307421, 0x65374210,
    0x65210743, 0x65217430, 0x65207431, 0x65274310, 0x65107432, 0x65174320, 0x65074321, 0x65743210,
    0x64321075, 0x64321750, 0x64320751, 0x64327510, 0x64310752, 0x64317520, 0x64307521, 0x64375210,
    0x64210753, 0x64217530, 0x64207531, 0x64275310, 0x64107532, 0x64175320, 0x64075321, 0x64753210,
    0x63210754, 0x63217540, 0x63207541, 0x63275410, 0x63107542, 0x63175420, 0x63075421, 0x63754210,
    0x62107543, 0x62175430, 0x62075431, 0x62754310, 0x61075432, 0x61754320, 0x60754321, 0x67543210,
    0x54321076, 0x54321760, 0x54320761, 0x54327610, 0x54310762, 0x54317620, 0x54307621, 0x54376210,
    0x54210763, 0x54217630, 0x54207631, 0x54276310, 0x54107632, 0x54176320, 0x54076321, 0x54763210,
    0x53210764, 0x53217640, 0x53207641, 0x53276410, 0x53107642, 0x53176420, 0x53076421, 0x53764210,
    0x52107643, 0x52176430, 0x52076431, 0x52764310, 0x51076432, 0x51764320, 0x50764321, 0x57643210,
    0x43210765, 0x43217650, 0x43207651, 0x43276510, 0x43107652, 0x43176520, 0x43076521, 0x43765210,
    0x42107653, 0x42176530, 0x42076531, 0x42765310, 0x41076532, 0x41765320, 0x40765321, 0x47653210,
    0x32107654, 0x32176540, 0x32076541, 0x32765410, 0x31076542, 0x31765420, 0x30765421, 0x37654210,
    0x21076543, 0x21765430, 0x20765431, 0x27654310, 0x10765432, 0x17654320, 0x07654321, 0x76543210,
};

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
  auto v = splat<run_vector<T>>(key);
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

// Records by a key member: the block partition's first pass, which finds
// the records of a block on the wrong side, compares eight keys at a time.
// A key of 4 or 8 bytes, an integer or a float or double, at an offset that
// is a multiple of its size, in records of 16 or 32 bytes: whole records
// fill a register, and one vpermd takes each key out of it. (Records of a
// word go by the fulcrum partition, which is faster still.)
template <class Key, std::size_t S>
inline constexpr bool record_keys = (S == 16 || S == 32) &&
                                    (sizeof(Key) == 4 || sizeof(Key) == 8) &&
                                    (std::is_integral_v<Key> || std::is_floating_point_v<Key>);

// For each mask of eight records, the places of its set bits, one byte each,
// in order; `reversed`, as 7 - place, the highest bit first.
template <bool Reversed>
constexpr std::array<std::uint64_t, 256> make_bit_places() {
  std::array<std::uint64_t, 256> table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    std::uint64_t word = 0;
    int count = 0;
    for (int k = 0; k < 8; ++k) {
      const int bit = Reversed ? 7 - k : k;
      if (((mask >> bit) & 1U) != 0) word |= static_cast<std::uint64_t>(k) << (8 * count++);
    }
    table[mask] = word;
  }
  return table;
}
template <bool Reversed>
inline constexpr std::array<std::uint64_t, 256> bit_places = make_bit_places<Reversed>();

namespace kernels {

// The keys of the records of load L of a group, at their lanes of the
// register that holds them: one vpermd of the load, and a blend.
template <std::size_t S, class Key, int L>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void gather_keys(const unsigned char* p,
                                                                          reg<int> index,
                                                                          reg<int> (&keys)[2]) {
  constexpr int per_load = static_cast<int>(32 / S);
  constexpr int key_lanes = static_cast<int>(32 / sizeof(Key));
  constexpr int dwords = static_cast<int>(sizeof(Key) / 4);
  constexpr int first = L * per_load;
  constexpr int lanes = (((1 << (per_load * dwords)) - 1) << ((first % key_lanes) * dwords)) & 0xFF;
  const reg<int> picked =
      __builtin_ia32_permvarsi256(load<reg<int>>(p + static_cast<std::size_t>(L) * 32), index);
  keys[first / key_lanes] = __builtin_ia32_pblendd256(keys[first / key_lanes], picked, lanes);
}
template <std::size_t S, class Key, int... L>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void gather_group(
    const unsigned char* p, reg<int> index, reg<int> (&keys)[2],
    std::integer_sequence<int, L...> /*loads*/) {
  (gather_keys<S, Key, L>(p, index, keys), ...);
}

// Bit j set if record j of the eight at p goes left of the pivot, their
// keys gathered into one register (two for 64-bit keys).
template <bool EqualLeft, bool Down, std::size_t S, class Key>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline unsigned record_left_bits(
    const unsigned char* p, reg<int> index, reg<int> pivot) {
  constexpr int loads = static_cast<int>(8 * S / 32);
  constexpr int key_lanes = static_cast<int>(32 / sizeof(Key));
  reg<int> keys[2] = {};
  gather_group<S, Key>(p, index, keys, std::make_integer_sequence<int, loads>());
  // key < pivot, or pivot < key: the test, or the test whose flip it is.
  constexpr bool key_first = Down == EqualLeft;
  unsigned bits = 0;
  for (int h = 0; h < 8 / key_lanes; ++h) {
    unsigned b = 0;
    if constexpr (std::is_floating_point_v<Key>) {
      using F = std::conditional_t<sizeof(Key) == 8, double, float>;
      const auto k = __builtin_bit_cast(reg<F>, keys[h]);
      const auto v = __builtin_bit_cast(reg<F>, pivot);
      const auto m = key_first ? k < v : v < k;
      b = sizeof(Key) == 8 ? static_cast<unsigned>(
                                 __builtin_ia32_movmskpd256(__builtin_bit_cast(reg<double>, m)))
                           : static_cast<unsigned>(
                                 __builtin_ia32_movmskps256(__builtin_bit_cast(reg<float>, m)));
    } else {
      using E = std::conditional_t<sizeof(Key) == 8, long long, int>;
      auto k = __builtin_bit_cast(reg<E>, keys[h]);
      auto v = __builtin_bit_cast(reg<E>, pivot);
      if constexpr (std::is_unsigned_v<Key>) {
        k ^= top_bit<Key>();
        v ^= top_bit<Key>();
      }
      const auto m = key_first ? k < v : v < k;
      b = sizeof(Key) == 8 ? static_cast<unsigned>(
                                 __builtin_ia32_movmskpd256(__builtin_bit_cast(reg<double>, m)))
                           : static_cast<unsigned>(
                                 __builtin_ia32_movmskps256(__builtin_bit_cast(reg<float>, m)));
    }
    bits |= b << (h * key_lanes);
  }
  return EqualLeft ? bits ^ 0xFFU : bits;
}

// Writes to `out`, in order, the offsets of the records of the block of
// partition_block at `first` that are on the wrong side, and returns how
// many there are: as the block partition's scalar pass does. On the left
// side (offset i for record i) those that go right; on the right side
// (offset i for the record i from the block's end) those that go left.
// Each group of eight writes a whole word of offsets, of which the next
// group overwrites those past the count: the count is at most 8 a group,
// so no word reaches past the block.
template <bool EqualLeft, bool Down, std::size_t S, class Key, bool Right>
SEQUENCE_ALGORITHMS_TARGET int misplaced_side(const unsigned char* first, std::ptrdiff_t offset,
                                              Key pivot, unsigned char* out) {
  constexpr int per_load = static_cast<int>(32 / S);
  constexpr int dwords = static_cast<int>(sizeof(Key) / 4);
  constexpr int dwords_per_record = static_cast<int>(S / 4);
  constexpr int key_lanes = static_cast<int>(32 / sizeof(Key));
  static_assert(partition_block % 8 == 0);
  const int o4 = static_cast<int>(offset / 4);
  // Lane t of a key register takes dword (record t % per_load) * S / 4 + o4
  // of a load, and the next dword for the upper half of a 64-bit key.
  reg<int> index;
  for (int t = 0; t < 8; ++t) {
    const int key = t / dwords;
    index[t] = (key % key_lanes % per_load) * dwords_per_record + o4 + t % dwords;
  }
  reg<int> pivot_lanes;
  if constexpr (sizeof(Key) == 8) {
    pivot_lanes =
        __builtin_bit_cast(reg<int>, reg<long long>{} + __builtin_bit_cast(long long, pivot));
  } else {
    pivot_lanes = reg<int>{} + __builtin_bit_cast(int, pivot);
  }
  int count = 0;
  for (int g = 0; g < partition_block / 8; ++g) {
    const unsigned char* const group =
        first + static_cast<std::size_t>(Right ? partition_block - 8 * (g + 1) : 8 * g) * S;
    unsigned bits = record_left_bits<EqualLeft, Down, S, Key>(group, index, pivot_lanes);
    if constexpr (!Right) bits ^= 0xFFU;
    const std::uint64_t places =
        bit_places<Right>[bits] + static_cast<std::uint64_t>(8 * g) * 0x0101010101010101U;
    __builtin_memcpy(out + count, &places, 8);
    count += std::popcount(bits);
  }
  return count;
}

template <bool EqualLeft, bool Down, std::size_t S, class Key>
SEQUENCE_ALGORITHMS_TARGET int misplaced_records(const void* first, std::ptrdiff_t offset,
                                                 Key pivot, bool right, unsigned char* out) {
  const auto* const bytes = static_cast<const unsigned char*>(first);
  return right ? misplaced_side<EqualLeft, Down, S, Key, true>(bytes, offset, pivot, out)
               : misplaced_side<EqualLeft, Down, S, Key, false>(bytes, offset, pivot, out);
}

}  // namespace kernels

#include "algorithms.hpp"
#undef SEQUENCE_ALGORITHMS_TARGET

}  // namespace sequence_algorithms::detail::avx2

namespace sequence_algorithms::detail {
using avx2_kernels = avx2::kernel_set;
}  // namespace sequence_algorithms::detail

#endif
#endif  // SEQUENCE_ALGORITHMS_VECTOR_AVX2_HPP
