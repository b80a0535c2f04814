// SPDX-License-Identifier: BSL-1.0
// The sort's kernel sets: what every instruction set offers the sort, and
// the scalar set that every build has.
//
// A kernel set K is an empty type, a kernel_set below. The sort's entry
// folds the set it uses into the sort's operations (sort_ops, in
// sort/ops.hpp), which call its kernels; the public sorts use best_kernels
// (sort/kernels.hpp), which calls the best set this machine runs through
// that set's table, chosen once per key type; the tests and the benchmark
// pass each set itself. A set offers, for each key type T with K::takes<T>:
//
//   K::name                    a short name, for tests and benchmarks
//   K::supported()             true if this machine runs the set; looked up
//                              once, at the first call
//   K::partition<equal_left>(a, n, pivot)
//                              partitions [a, a + n), n >= 0, in place: the
//                              keys that go left (key < pivot, or key <= pivot
//                              if equal_left) come first, in no particular
//                              order; returns how many went left. It reads and
//                              writes nothing outside the range and allocates
//                              nothing.
//   K::partition_runs<equal_left>(a, n, pivot)
//                              the same, for keys that run in order: a
//                              two-cursor partition that swaps only misplaced
//                              pairs and skips the keys already on their side
//                              a vector at a time; returns how many went left
//                              and how many keys moved, as a partitioned.
//   K::insert_sort(a, n)       sorts [a, a + n), 0 <= n <= insertion_limit, by
//                              straight insertion; on integer keys the result
//                              is the scalar insertion sort's.
//   K::insert_sort_pair(a, n, b, m)
//                              sorts [a, a + n) and [b, b + m), two ranges
//                              that do not overlap, each as insert_sort would,
//                              their insertions interleaved so that they
//                              overlap in the core.
//   K::table<T>                the four as a kernel_table<T> (the compiled
//                              sets; best_kernels is built from them).
//
// The calls require K::supported(). Key types are integers other than bool,
// of 1, 2, 4 or 8 bytes; the sort maps floating-point keys onto unsigned
// integers of their width before it calls them. The scalar set takes no key
// type, so the sort keeps its own scalar code for every range under it.
//
// Each instruction set has its own header, which defines a few operations
// per key type (load, store, compare to a bit mask, compress, lane shift,
// min and max) and then includes algorithms.hpp, where the partition and
// the insertion are written once over those operations.
#ifndef SEQUENCE_ALGORITHMS_VECTOR_COMMON_HPP
#define SEQUENCE_ALGORITHMS_VECTOR_COMMON_HPP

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

#include "../sort/shared.hpp"

namespace sequence_algorithms::detail {

// Integer keys, which the vector code handles as the fixed-width integers
// of their size and signedness.
template <class T>
concept vector_key = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool> &&
                     (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

// A kernel set's entry points for one key type T, indexed by equal_left
// where a kernel takes it: the public sorts call the best set the machine
// runs through its table, so that a build carries one copy of the sort's
// loop per key type rather than one per kernel set.
template <class T>
struct kernel_table {
  std::ptrdiff_t (*partition[2])(T*, std::ptrdiff_t, T);
  partitioned<std::ptrdiff_t> (*partition_runs[2])(T*, std::ptrdiff_t, T);
  void (*insert_sort)(T*, std::ptrdiff_t);
  void (*insert_sort_pair)(T*, std::ptrdiff_t, T*, std::ptrdiff_t);
};

// A kernel set, as the comment at the top of this file describes it.
template <class K>
concept kernel_set = requires {
  { K::name } -> std::convertible_to<const char*>;
  { K::supported() } -> std::same_as<bool>;
};

// The kernels of set K for the key type T, which K takes.
// clang-format off
template <class K, class T>
concept kernels_for =
    kernel_set<K> && K::template takes<T> &&
    requires(T* a, std::ptrdiff_t n, T pivot) {
      { K::template partition<false>(a, n, pivot) } -> std::same_as<std::ptrdiff_t>;
      { K::template partition<true>(a, n, pivot) } -> std::same_as<std::ptrdiff_t>;
      { K::template partition_runs<false>(a, n, pivot) } -> std::same_as<partitioned<std::ptrdiff_t>>;
      { K::template partition_runs<true>(a, n, pivot) } -> std::same_as<partitioned<std::ptrdiff_t>>;
      K::insert_sort(a, n);
    };
// clang-format on

// The kernel set of every build: no vector code at all.
struct scalar_kernels {
  static constexpr const char* name = "scalar";
  static bool supported() { return true; }
  template <class T>
  static constexpr bool takes = false;
};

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
// tail.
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

// Vectors a partition step reads from one end before it looks at the gaps
// again: enough independent work to hide the loads and the table lookups,
// and few enough that the keys held aside stay small.
inline constexpr std::ptrdiff_t partition_unroll = 4;

// Keys a cursor of the partition for runs tries alone before it takes
// vectors: a short run costs no more than the scalar scan.
inline constexpr int scalar_steps = 4;

}  // namespace vec
}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_VECTOR_COMMON_HPP
