// SPDX-License-Identifier: BSL-1.0
// The deterministic selection: the median of medians that bounds the sort's
// worst case, and the check of its split that shows a comparison is no
// order.
#ifndef SEQUENCE_ALGORITHMS_SORT_SELECTION_HPP
#define SEQUENCE_ALGORITHMS_SORT_SELECTION_HPP

#include <iterator>
#include <ranges>

#include "insertion.hpp"
#include "ops.hpp"
#include "shared.hpp"

namespace sequence_algorithms::detail {

template <class It, class Ops>
constexpr bool select_nth(It begin, It nth, It end, Ops& ops);

// Moves to *begin an element of [begin, end), end - begin > insertion_limit,
// with at least 3/10 of the range (less a few elements) on each side of it
// in order: the median of the medians of groups of five. Each group's median
// is swapped to the front, behind the groups already done, then the median
// of those medians is selected exactly. Returns false if the selection saw
// that the comparison is not a strict weak order; *begin is then any element.
template <class It, class Ops>
constexpr bool choose_pivot_by_selection(It begin, It end, Ops& ops) {
  const auto groups = (end - begin) / selection_group;
  for (std::iter_difference_t<It> g = 0; g < groups; ++g) {
    const It q = begin + selection_group * g;
    ops.insert(q, q + selection_group);
    std::ranges::iter_swap(begin + g, q + selection_group / 2);
  }
  const bool ordered = select_nth(begin, begin + groups / 2, begin + groups, ops);
  std::ranges::iter_swap(begin, begin + groups / 2);
  return ordered;
}

// The parts of a range that partition_right split at s around a pivot from
// the selection: [begin, s) and [rest, end), the elements equal to the
// pivot in [s, rest) finished. Returns false if the split left less than
// the guaranteed share on a side: the comparison is then no
// strict weak order. Under an order, (s, end) holds the guaranteed share of
// elements not less than the pivot, and [begin, s) and the equal ones
// after s the share of elements not greater; so when [begin, s) is short,
// the equal elements are gathered after s to make up the share.
template <class It, class Ops>
constexpr bool split_as_guaranteed(It begin, It s, It end, Ops& ops, It& rest) {
  const auto share = guaranteed_share(end - begin);
  if (end - (s + 1) < share) return false;
  rest = s + 1;
  if (s - begin >= share) return true;
  rest = partition_left(s, end, ops, data_shape::shuffled);
  return (s - begin) + (rest - (s + 1)) >= share;
}

// Rearranges [begin, end) so that *nth is the element that sorting would put
// there, nothing after it less than it and nothing before it greater, in
// linear time on every input: each step's pivot is a median of medians, and
// elements equal to an earlier pivot are gathered in one pass. Returns false,
// with the range a permutation of itself, as soon as a split shows that the
// comparison is not a strict weak order, which keeps the work linear under
// any comparison. `ops` is the comparison with the sort's partition and
// insertion (see sort_ops).
template <class It, class Ops>
constexpr bool select_nth(It begin, It nth, It end, Ops& ops) {
  bool leftmost = true;
  bool after_equals = false;
  for (;;) {
    if (end - begin <= insertion_limit) {
      ops.insert(begin, end);
      return true;
    }
    if (!choose_pivot_by_selection(begin, end, ops)) return false;
    if (!leftmost && !ops(*(begin - 1), *begin)) {
      // After the equals are gathered every element is greater than them.
      if (after_equals) return false;
      begin = partition_left(begin, end, ops, data_shape::shuffled);
      after_equals = true;
      if (nth < begin) return true;
      continue;
    }
    after_equals = false;
    const It s = partition_right(begin, end, ops, data_shape::shuffled).pivot;
    It rest = s + 1;
    if (!split_as_guaranteed(begin, s, end, ops, rest)) return false;
    // [begin, s) < *s, [s, rest) equal to it, [rest, end) not less.
    if (nth < s) {
      end = s;
    } else if (nth < rest) {
      return true;
    } else {
      begin = rest;
      leftmost = false;
    }
  }
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_SELECTION_HPP
