// SPDX-License-Identifier: BSL-1.0
// The vector partition and insertion, written once over an instruction
// set's operations. This file has no include guard: each instruction set's
// header includes it inside its own namespace, after its operations and
// with SEQUENCE_ALGORITHMS_TARGET set to the attribute that compiles a
// function for that set, so each set gets its own copy of the algorithms;
// a header that defines SEQUENCE_ALGORITHMS_PARTITION_KERNELS as another
// set's kernels namespace takes that set's partition instead of its own.
//
// The operations, for a key type T and the register type V they use:
//   set_name, machine_runs_it()
//                              the kernel set's name, and whether this machine
//                              runs its instructions
//   pays_for<T>                true for the key types the set is faster on than
//                              the scalar code
//   count_bits<T>(bits)        how many bits of a partition vector's mask are set
//   partition_lanes<T>         keys in one partition vector
//   load_keys(p)               partition_lanes<T> keys from p
//   pivot_keys(pivot)          the pivot in every lane, as left_bits takes it
//   left_bits<EqualLeft, T>(keys, pivot)
//                              bit i set if key i goes left of the pivot
//   store_parts<T>(keys, bits, left, right_end)
//                              stores the keys whose bit is set from `left` on,
//                              in order, and the others so that they end at
//                              `right_end`, in order; it may write any lane of
//                              a vector beyond either part, but no further
//   run_lanes<T>               keys in one register of the insertion's run
//   run_splat(key), run_store(p, run)
//   masked_stores              true if the set stores part of a register:
//   run_store_first(p, run, count)
//                              then stores the first `count` lanes alone
//   shift_up<T>(current, previous)
//                              every lane i of `current` moved to lane i + 1,
//                              lane 0 taking the top lane of `previous`
//   insert_lanes<T>(run, shifted, key)
//                              lane by lane min(run, max(shifted, key))

namespace kernels {

// Compresses and stores `keys` into the two parts, then moves each end on by
// its own count, so what spilled lies in the free slots between the two
// parts, to be overwritten. Always inlined: a call would pass the two ends
// through memory, and GCC's inliner gives up on some of the partition's
// five calls once the block's are unrolled.
template <bool EqualLeft, class T, class V, class P>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void place_vector(V keys, P pivot,
                                                                           T*& left,
                                                                           T*& right_end) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  const unsigned bits = left_bits<EqualLeft, T>(keys, pivot);
  store_parts<T>(keys, bits, left, right_end);
  const std::ptrdiff_t l = count_bits<T>(bits);
  left += l;
  right_end -= lanes - l;
}

// Loads the vectors of a block, then places them one after another. The
// folds give each vector a name of its own, which the compilers keep in a
// register; an array looped over stays on the stack under GCC, whose reloads
// of it then wait on the stores that filled it.
template <bool EqualLeft, class T, class P, std::size_t... I>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void place_block(
    const T* from, P pivot, T*& left, T*& right_end, std::index_sequence<I...> /*vectors*/) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  const decltype(load_keys(from)) keys[] = {
      load_keys(from + static_cast<std::ptrdiff_t>(I) * lanes)...};
  (place_vector<EqualLeft>(keys[I], pivot, left, right_end), ...);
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
SEQUENCE_ALGORITHMS_TARGET std::ptrdiff_t partition_keys(T* a, std::ptrdiff_t n, T pivot) {
  constexpr std::ptrdiff_t lanes = partition_lanes<T>;
  constexpr std::ptrdiff_t block = vec::partition_unroll * lanes;
  constexpr std::ptrdiff_t edge = block;
  using V = decltype(load_keys(a));
  // The keys held aside from both ends, and the fewer than `lanes` that are
  // left between the cursors when no whole vector is.
  T aside[static_cast<std::size_t>(2 * edge + lanes)];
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
      const T* from = nullptr;
      if (front - left <= edge) {
        from = front;
        front += block;
      } else {
        back -= block;
        from = back;
      }
      place_block<EqualLeft>(from, p, left, right_end,
                             std::make_index_sequence<vec::partition_unroll>());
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
  left = vec::place_scalar<EqualLeft>(from, held, pivot, left, right_end);
  return left - a;
}

// One register's part of insert_key: `previous` is the register below it
// before the insertion, and becomes this one.
template <class T, class V>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline bool insert_into(V& run, V& previous,
                                                                          V key) {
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
// key and would keep it, so they may be skipped; with two registers or
// fewer, skipping costs more than it saves.
// Always inlined, so that the run stays in registers where two are in play.
template <class T, class V, std::size_t Registers, std::size_t... R>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void insert_key(
    V (&run)[Registers], V key, std::size_t used, std::index_sequence<R...>) {
  V previous = key;  // below lane 0: max(key, key) is the key
  // A fold rather than a loop: one copy of the step per register, with
  // constant indices, so that the run stays in registers instead of memory.
  if constexpr (Registers <= 2) {
    (void)used;
    (insert_into<T>(run[R], previous, key), ...);
  } else {
    (void)((R < used && insert_into<T>(run[R], previous, key)) && ...);
  }
}

template <class T>
using run_register = decltype(run_splat<T>(T{}));
template <class T>
inline constexpr std::size_t run_registers = insertion_limit / run_lanes<T>;

// Inserts a[i] into `run`, which holds the sorted a[0, i).
template <class T, class V, std::size_t Registers>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void insert_at(V (&run)[Registers],
                                                                        const T* a,
                                                                        std::ptrdiff_t i) {
  insert_key<T>(run, run_splat<T>(a[i]), static_cast<std::size_t>(i / run_lanes<T>) + 1,
                std::make_index_sequence<Registers>());
}

// Stores the sorted run of n keys to [a, a + n).
template <class T, class V, std::size_t Registers>
[[gnu::always_inline]] SEQUENCE_ALGORITHMS_TARGET inline void store_run(T* a, std::ptrdiff_t n,
                                                                        const V (&run)[Registers]) {
  constexpr std::ptrdiff_t lanes = run_lanes<T>;
  static_assert(insertion_limit % lanes == 0, "whole registers hold the longest run");
  if constexpr (masked_stores) {
    // Each register stores the lanes that are in the range.
    for (std::size_t r = 0; r < Registers; ++r) {
      const std::ptrdiff_t from = static_cast<std::ptrdiff_t>(r) * lanes;
      if (from < n) run_store_first(a + from, run[r], std::min(n - from, lanes));
    }
  } else {
    // The registers go out whole to a local copy, so that no store runs past
    // the range.
    T sorted[static_cast<std::size_t>(insertion_limit)];
    for (std::size_t r = 0; r < Registers; ++r) run_store(sorted + r * lanes, run[r]);
    std::copy(sorted, sorted + n, a);
  }
}

// Sorts [a, a + n), n <= insertion_limit, by straight insertion of each key
// into the sorted run before it, the run held in registers.
template <class T>
SEQUENCE_ALGORITHMS_TARGET void insert_sort_keys(T* a, std::ptrdiff_t n) {
  assert(n <= insertion_limit);
  run_register<T> run[run_registers<T>];
  for (auto& r : run) r = run_splat<T>(std::numeric_limits<T>::max());
  for (std::ptrdiff_t i = 0; i < n; ++i) insert_at(run, a, i);
  store_run(a, n, run);
}

// Sorts [a, a + n) and [b, b + m), each of at most insertion_limit keys, as
// insert_sort_keys sorts each, the two insertions taken in turns. Each
// insertion is one chain of dependent steps through its run, and the core
// waits on it; two chains that share nothing overlap.
template <class T>
SEQUENCE_ALGORITHMS_TARGET void insert_sort_key_pair(T* a, std::ptrdiff_t n, T* b,
                                                     std::ptrdiff_t m) {
  assert(n <= insertion_limit && m <= insertion_limit);
  run_register<T> first[run_registers<T>];
  run_register<T> second[run_registers<T>];
  for (auto& r : first) r = run_splat<T>(std::numeric_limits<T>::max());
  for (auto& r : second) r = run_splat<T>(std::numeric_limits<T>::max());
  const std::ptrdiff_t both = std::min(n, m);
  std::ptrdiff_t i = 0;
  for (; i < both; ++i) {
    insert_at(first, a, i);
    insert_at(second, b, i);
  }
  for (std::ptrdiff_t j = i; j < n; ++j) insert_at(first, a, j);
  for (std::ptrdiff_t j = i; j < m; ++j) insert_at(second, b, j);
  store_run(a, n, first);
  store_run(b, m, second);
}

// How many keys at the front of [first, last) go left; at most `lanes`
// keys are looked at past the first one that does not.
template <bool EqualLeft, class T, class P>
SEQUENCE_ALGORITHMS_TARGET std::ptrdiff_t left_run(const T* first, const T* last, P pivot) {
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
SEQUENCE_ALGORITHMS_TARGET std::ptrdiff_t right_run(const T* first, const T* last, P pivot) {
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
// Returns how many keys went left, and how many moved.
template <bool EqualLeft, class T>
SEQUENCE_ALGORITHMS_TARGET partitioned<std::ptrdiff_t> partition_runs_keys(T* a, std::ptrdiff_t n,
                                                                           T pivot) {
  using vec::goes_left;
  const auto p = pivot_keys(pivot);
  T* first = a;
  T* last = a + n;
  std::ptrdiff_t moved = 0;
  for (;;) {
    for (int k = 0; first != last && goes_left<EqualLeft>(*first, pivot); ++k, ++first) {
      if (k == vec::scalar_steps) {
        first += left_run<EqualLeft>(first, last, p);
        while (first != last && goes_left<EqualLeft>(*first, pivot)) ++first;
        break;
      }
    }
    if (first == last) break;
    // *first goes right, so the scan from the back stops at it at the latest.
    for (int k = 0; first != last && !goes_left<EqualLeft>(*(last - 1), pivot); ++k, --last) {
      if (k == vec::scalar_steps) {
        last -= right_run<EqualLeft>(first, last, p);
        while (first != last && !goes_left<EqualLeft>(*(last - 1), pivot)) --last;
        break;
      }
    }
    if (first == last) break;
    std::swap(*first++, *--last);
    moved += 2;
  }
  return {.left = first - a, .moved = moved};
}

}  // namespace kernels

// Where the set's partition comes from: its own kernels, unless its header
// names another set's whose code it would only repeat.
#if defined(SEQUENCE_ALGORITHMS_PARTITION_KERNELS)
namespace partition_kernels = SEQUENCE_ALGORITHMS_PARTITION_KERNELS;
#else
namespace partition_kernels = kernels;
#endif

// The kernel set over these algorithms, for the instruction set whose
// header included this file (see common.hpp); that header defines set_name
// and machine_runs_it().
struct kernel_set {
  static constexpr const char* name = set_name;
  static bool supported() {
    static const bool yes = machine_runs_it();
    return yes;
  }
  // clang-format off
  template <class T>
  static constexpr bool takes = vector_key<T> && pays_for<T>;
  // clang-format on

  template <bool equal_left, vector_key T>
  static std::ptrdiff_t partition(T* a, std::ptrdiff_t n, T pivot) {
    assert(n >= 0 && supported());
    return partition_kernels::partition_keys<equal_left>(a, n, pivot);
  }
  template <bool equal_left, vector_key T>
  static partitioned<std::ptrdiff_t> partition_runs(T* a, std::ptrdiff_t n, T pivot) {
    assert(n >= 0 && supported());
    return partition_kernels::partition_runs_keys<equal_left>(a, n, pivot);
  }
  // The block partition's first pass over records of S bytes by a Key at
  // a byte offset, a multiple of its size: see misplaced_records.
  template <class Key, std::size_t S>
  static constexpr bool takes_records = record_keys<Key, S>;
  template <bool equal_left, bool down, std::size_t S, class Key>
  static int misplaced_records(const void* first, std::ptrdiff_t offset, Key pivot, bool right,
                               unsigned char* out) {
    assert(supported());
    return partition_kernels::misplaced_records<equal_left, down, S, Key>(first, offset, pivot,
                                                                          right, out);
  }
  template <vector_key T>
  static void insert_sort(T* a, std::ptrdiff_t n) {
    assert(n >= 0 && n <= insertion_limit && supported());
    kernels::insert_sort_keys(a, n);
  }
  template <vector_key T>
  static void insert_sort_pair(T* a, std::ptrdiff_t n, T* b, std::ptrdiff_t m) {
    assert(n >= 0 && n <= insertion_limit && m >= 0 && m <= insertion_limit && supported());
    kernels::insert_sort_key_pair(a, n, b, m);
  }
  template <vector_key T>
  static constexpr kernel_table<T> table = {
      .partition = {&partition_kernels::partition_keys<false, T>,
                    &partition_kernels::partition_keys<true, T>},
      .partition_runs = {&partition_kernels::partition_runs_keys<false, T>,
                         &partition_kernels::partition_runs_keys<true, T>},
      .insert_sort = &kernels::insert_sort_keys<T>,
      .insert_sort_pair = &kernels::insert_sort_key_pair<T>};
};
