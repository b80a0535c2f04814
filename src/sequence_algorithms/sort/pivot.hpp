// SPDX-License-Identifier: BSL-1.0
// The pivot choices of the sort's loop: median of three, the ninther, and
// the median of two sorted runs.
#ifndef SEQUENCE_ALGORITHMS_SORT_PIVOT_HPP
#define SEQUENCE_ALGORITHMS_SORT_PIVOT_HPP

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <ranges>

#include "insertion.hpp"
#include "shared.hpp"

namespace sequence_algorithms::detail {

// Orders *a <= *b. Small trivially copied values are both written back,
// each chosen by the comparison without a branch: on shuffled data the
// branch would be mispredicted half the time, in every pivot choice.
template <class It, class Lt>
constexpr void sort2(It a, It b, Lt& lt) {
  if constexpr (branch_free_value<It> && sizeof(std::iter_value_t<It>) <= sizeof(void*)) {
    std::iter_value_t<It> x = *a;  // not const: the comparison may take non-const references
    std::iter_value_t<It> y = *b;
    const bool swap = lt(y, x);
    *a = swap ? y : x;
    *b = swap ? x : y;
  } else {
    if (lt(*b, *a)) std::ranges::iter_swap(a, b);
  }
}

// Orders *a <= *b <= *c.
template <class It, class Lt>
constexpr void sort3(It a, It b, It c, Lt& lt) {
  sort2(a, b, lt);
  sort2(b, c, lt);
  sort2(a, b, lt);
}

// Moves a pseudo-median of [begin, end), end - begin > insertion_limit, to
// *begin. Above `ninther_from` (at least insertion_limit) it is the median
// of the medians of three interleaved triples taken at tenths of the range:
// tenths, not eighths, so that a pattern whose period is a power of two (a
// sawtooth, say) does not put every sample at the same phase of it.
template <class It, class Lt>
constexpr void choose_pivot(It begin, It end, Lt& lt, std::ptrdiff_t ninther_from = ninther_limit) {
  const auto n = end - begin;
  const It mid = begin + n / 2;
  if (n > ninther_from) {
    const auto tenth = n / 10;
    const auto at = [&](int k) { return begin + tenth * k; };
    sort3(at(1), at(4), at(7), lt);
    sort3(at(2), mid, at(8), lt);
    sort3(at(3), at(6), at(9), lt);
    sort3(at(4), mid, at(6), lt);
  } else {
    sort3(begin + 1, mid, end - 1, lt);
  }
  std::ranges::iter_swap(begin, mid);
}

// Where [begin, end) is two non-decreasing runs, [begin, mid) and
// [mid, end), the first at least 1/run_pivot_share of the range (a sorted range
// rotated, or two sorted ranges laid end to end), moves the element that
// sorting would put in the middle to *begin and returns true; otherwise
// returns false, the range unchanged. The median of two sorted runs takes a
// binary search, and with it the two-cursor partition leaves each part in
// one monotone run. A caller that has seen [mid, end) ascend says so in
// `second_ascends`, and the run is not scanned again.
template <class It, class Lt>
constexpr bool choose_pivot_of_runs(It begin, It mid, It end, Lt& lt, bool second_ascends = false) {
  using D = std::iter_difference_t<It>;
  const D n = end - begin;
  if (mid - begin < n / run_pivot_share || mid == end ||
      (!second_ascends && run_end(mid, end, lt) != end)) {
    return false;
  }
  // The k smallest are the first t of the first run and the first k - t of
  // the second: t is the least count for which the first run's next element
  // is not below the second run's last one taken.
  const D a = mid - begin;
  const D b = end - mid;
  const D k = n / 2;
  D lo = std::max(D{0}, k - b);
  D hi = std::min(a, k);
  while (lo < hi) {
    const D t = lo + (hi - lo) / 2;
    if (lt(begin[t], mid[k - t - 1])) {
      lo = t + 1;
    } else {
      hi = t;
    }
  }
  const D t = lo;
  It median = begin + t;
  if (t == a || (k - t < b && lt(mid[k - t], begin[t]))) median = mid + (k - t);
  std::ranges::iter_swap(begin, median);
  return true;
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_PIVOT_HPP
