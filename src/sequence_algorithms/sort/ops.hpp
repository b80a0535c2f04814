// SPDX-License-Identifier: BSL-1.0
// The sort's operations: the comparison, with the partition around a pivot
// and the insertion of short ranges, by the scalar code or by a kernel set.
// The sort's entry picks one sort_ops type for the whole call; everything
// below it calls the operations and never asks again which code runs.
#ifndef SEQUENCE_ALGORITHMS_SORT_OPS_HPP
#define SEQUENCE_ALGORITHMS_SORT_OPS_HPP

#include <cstddef>
#include <iterator>
#include <ranges>

#include "../vector/common.hpp"
#include "insertion.hpp"
#include "partition.hpp"
#include "runs.hpp"
#include "shared.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

// The comparison lt with the partition and the insertion of kernel set K,
// for the keys [begin, end) of a T* range that K takes, under `<`. It is
// built only at run time: constant evaluation takes the scalar operations,
// which give the same result. Deriving from lt keeps `ops(a, b)`, and the
// comparison and projection that goes_left_of reads.
template <kernel_set K, class Lt>
struct sort_ops : Lt {
  // Partitions (begin, end) around the pivot at *begin, which stays put:
  // the keys less than it go left, or with equal_left those not greater.
  template <bool equal_left, class T>
  partitioned<std::ptrdiff_t> partition_after(T* begin, T* end, data_shape shape) {
    static_assert(kernels_for<K, T>, "the sort's entry builds these operations for K's keys");
    T* const first = begin + 1;
    if (shape == data_shape::shuffled) {
      return {.left = K::template partition<equal_left>(first, end - first, *begin),
              .moved = end - first};
    }
    return K::template partition_runs<equal_left>(first, end - first, *begin);
  }

  // Sorts [begin, end) by straight insertion: by the kernels up to
  // insertion_limit keys, by the scalar code above it.
  template <class T>
  void insert(T* begin, T* end) {
    if (end - begin < 2) return;
    if (end - begin <= insertion_limit) {
      K::insert_sort(begin, end - begin);
    } else {
      insert_tail<false>(begin, begin + 1, end, static_cast<Lt&>(*this), 0);
    }
  }

  // Sorts [a, a_end) and [b, b_end), each of at most insertion_limit keys,
  // as insert sorts each, by one call that interleaves the two.
  template <class T>
  void insert_pair(T* a, T* a_end, T* b, T* b_end) {
    K::insert_sort_pair(a, a_end - a, b, b_end - b);
  }
};

// The scalar operations, for every other range: any iterator, element,
// comparison and projection, and constant evaluation.
template <class Lt>
struct sort_ops<scalar_kernels, Lt> : Lt {
  // As above. The comparisons may read the pivot in place; the fast paths
  // compare against a copy.
  template <bool equal_left, class It>
  constexpr partitioned<std::iter_difference_t<It>> partition_after(It begin, It end,
                                                                    data_shape shape) {
    using T = std::iter_value_t<It>;
    Lt& lt = *this;
    if constexpr (branch_free_value<It>) {
      return choose_and_partition(begin + 1, end, goes_left_of<equal_left>(lt, T(*begin)), shape);
    } else if constexpr (equal_left) {
      return choose_and_partition(
          begin + 1, end, [&lt, begin](auto&& v) { return !lt(*begin, v); }, shape);
    } else {
      return choose_and_partition(
          begin + 1, end, [&lt, begin](auto&& v) { return lt(v, *begin); }, shape);
    }
  }

  // Sorts [begin, end) by straight insertion.
  template <class It>
  constexpr void insert(It begin, It end) {
    if (end - begin >= 2) insert_tail<false>(begin, begin + 1, end, static_cast<Lt&>(*this), 0);
  }
};

// Whether the operations finish short ranges by the scalar insertion, whose
// cost follows the order a range is in; a kernel set's costs the same in
// any order. Operations other than sort_ops, as those of records by a
// member key, count as scalar, though their leaves may insert keys by a
// kernel set: the rule that reads this was measured on sort_ops alone.
template <class Ops>
inline constexpr bool scalar_leaves = true;
template <kernel_set K, class Lt>
inline constexpr bool scalar_leaves<sort_ops<K, Lt>> = false;
template <class Lt>
inline constexpr bool scalar_leaves<sort_ops<scalar_kernels, Lt>> = true;

// The operations hold their comparison's key as the comparison would.
template <kernel_set K, class Lt, class T>
inline constexpr bool held_key<sort_ops<K, Lt>, T> = held_key<Lt, T>;

// Where partition_right put the pivot, how many other elements moved, and
// how many of those stood apart (see partitioned).
template <class It>
struct split_point {
  It pivot;
  std::iter_difference_t<It> moved;
  std::iter_difference_t<It> apart;
};

// Partitions [begin, end) around the pivot at *begin and returns its final
// place s: [begin, s) < *s, and no element of (s, end) is less than *s.
template <class It, class Ops>
constexpr split_point<It> partition_right(It begin, It end, Ops& ops, data_shape shape) {
  const auto p = ops.template partition_after<false>(begin, end, shape);
  const It s = begin + p.left;
  std::ranges::iter_swap(begin, s);
  return {.pivot = s, .moved = p.moved, .apart = p.apart};
}

// For a pivot at *begin that no element of [begin, end) is less than:
// gathers the elements equal to it at the front and returns the first
// element after them; every later element is greater than the pivot.
template <class It, class Ops>
constexpr It partition_left(It begin, It end, Ops& ops, data_shape shape) {
  return begin + 1 + ops.template partition_after<true>(begin, end, shape).left;
}

// The first element of [first, last) for which `before` is false, where it
// holds for a prefix of the range only: a binary search. Not
// std::partition_point, which passes its elements as const, where a
// comparison may take non-const references.
template <class It, class Pred>
constexpr It first_not(It first, It last, Pred before) {
  while (first != last) {
    const It mid = first + (last - first) / 2;
    if (before(*mid)) {
      first = mid + 1;
    } else {
      last = mid;
    }
  }
  return first;
}

// Where partition_strays put the pivot, and how many strays each part holds.
template <class It>
struct strays_split {
  It pivot;
  std::iter_difference_t<It> left;
  std::iter_difference_t<It> right;
};

// Where [begin, end) is one non-decreasing run but for `strays` elements at
// its end (its head if `at_head`), the first of which is the pivot:
// partitions the strays around it, finds where it falls in the run by
// binary search, and exchanges as blocks the run's part on the far side
// with the strays' part on the near side, the pivot with them. Returns the
// pivot's final place s, with [begin, s) < *s and no element of (s, end)
// less than *s, as partition_right does; and each part is again a run with
// its strays at the same end, `left` and `right` of them. Its comparisons
// are the strays' and a binary search: the run, most of the range, costs
// its moves only, where a partition of the whole range would compare every
// element of it again at every level.
template <class It, class Ops>
constexpr strays_split<It> partition_strays(It begin, It end, Ops& ops,
                                            std::iter_difference_t<It> strays, bool at_head) {
  const It first = at_head ? begin : end - strays;
  const It s = partition_right(first, first + strays, ops, data_shape::shuffled).pivot;
  // The first element of the run not less than the pivot.
  const It lo = first_not(at_head ? first + strays : begin, at_head ? end : first,
                          [&](auto&& x) { return ops(x, *s); });
  if (at_head) {
    // [< pivot][pivot][strays not less][run less][run not less]
    exchange_blocks(s, first + strays, lo);
    return {
        .pivot = s + (lo - (first + strays)), .left = s - first, .right = first + strays - s - 1};
  }
  // [run less][run not less][strays less][pivot][strays not less]
  exchange_blocks(lo, first, s + 1);
  return {.pivot = lo + (s - first), .left = s - first, .right = end - s - 1};
}

// As partition_strays, for a pivot at the first stray that equals the former
// pivot before the range, *(begin - 1), which no element of the range is
// less than: gathers its equals, the strays' by partition_left and the
// run's, its first elements, by binary search, at the front. Returns the
// first element after them and how many strays are left, still at the
// same end of the rest; every element of the rest is greater than the pivot.
template <class It, class Ops>
constexpr std::pair<It, std::iter_difference_t<It>> gather_strays(It begin, It end, Ops& ops,
                                                                  std::iter_difference_t<It> strays,
                                                                  bool at_head) {
  const It first = at_head ? begin : end - strays;
  const It e = partition_left(first, first + strays, ops, data_shape::shuffled);
  // The first element of the run greater than the pivot.
  const It lo = first_not(at_head ? first + strays : begin, at_head ? end : first,
                          [&](auto&& x) { return !ops(*(begin - 1), x); });
  if (at_head) {
    // [strays equal][strays greater][run equal][run greater]
    exchange_blocks(e, first + strays, lo);
    return {e + (lo - (first + strays)), first + strays - e};
  }
  // [run equal][run greater][strays equal][strays greater]
  exchange_blocks(lo, first, e);
  return {lo + (e - first), end - e};
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_OPS_HPP
