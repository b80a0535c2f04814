// SPDX-License-Identifier: BSL-1.0
// Straight insertion, and the run scan it shares with the sort: the leaves,
// the sorted tail of a presorted range, the bounded pass after a partition
// that moved nothing.
#ifndef SEQUENCE_ALGORITHMS_SORT_INSERTION_HPP
#define SEQUENCE_ALGORITHMS_SORT_INSERTION_HPP

#include <iterator>
#include <ranges>
#include <utility>

#include "shared.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

// Calls f when it goes out of scope, on the normal path and when an
// exception passes alike.
template <class F>
struct scope_exit {
  const F& f;
  constexpr ~scope_exit() { f(); }
};

// Puts the element held in `value` back into *hole when it goes out of
// scope, on the normal path and when a comparison throws alike, so that
// the range never loses it. `hole` is the caller's cursor.
template <class It>
struct held_element {
  std::iter_value_t<It> value;
  const It& hole;
  constexpr held_element(It from, const It& cursor)
      : value(std::ranges::iter_move(from)), hole(cursor) {}
  held_element(const held_element&) = delete;
  held_element& operator=(const held_element&) = delete;
  constexpr ~held_element() { *hole = std::move(value); }
};

// Moves *i, which is less than *(i - 1), left into its place in the sorted
// [begin, i); returns where it went. Stable.
template <class It, class Lt>
constexpr It insert_one(It begin, It i, Lt& lt) {
  It j = i;
  if constexpr (nothrow_moves<It> && held_key<Lt, std::iter_value_t<It>>) {
    // As below, with the held element's key projected once.
    held_element<It> held(i, j);
    auto not_above = goes_left_of<true>(lt, held.value);
    do {
      *j = std::ranges::iter_move(j - 1);
      --j;
    } while (j != begin && !not_above(*(j - 1)));
  } else if constexpr (nothrow_moves<It>) {
    // Each exchange of neighbours is one move while the element is in hand.
    held_element<It> held(i, j);
    do {
      *j = std::ranges::iter_move(j - 1);
      --j;
    } while (j != begin && lt(held.value, *(j - 1)));
  } else {
    // A move that may throw cannot be undone from a destructor: exchange
    // neighbours by swaps, as the plain algorithm does.
    do {
      std::ranges::iter_swap(j, j - 1);
      --j;
    } while (j != begin && lt(*j, *(j - 1)));
  }
  return j;
}

// Sorts [begin, end) by straight insertion, given [begin, first) sorted.
// Returns false, and stops after the element in hand, once more than
// `budget` elements have moved, if `with_budget`: the range is then sorted
// up to that element. Stable, and it reads nothing outside the range.
template <bool with_budget, class It, class Lt>
constexpr bool insert_tail(It begin, It first, It end, Lt& lt, std::iter_difference_t<It> budget) {
  using D = std::iter_difference_t<It>;
  D shifted = 0;
  for (It i = first; i != end; ++i) {
    if (!lt(*i, *(i - 1))) continue;
    const It j = insert_one(begin, i, lt);
    if constexpr (with_budget) {
      shifted += i - j;
      if (shifted > budget) return i + 1 == end;
    }
  }
  return true;
}

// insert_tail within a budget, for the presorted finish's short tails and
// heads. Out of line and aligned to a cache line, as run_end is: its move
// loop runs up to a million times for an element pushed to the front of
// a million, and where it fell with unrelated code around it, GCC's sort
// of such int32 keys under a lambda took up to a fifth longer at one
// place than at another.
template <class It, class Lt>
[[gnu::noinline, gnu::aligned(64)]] constexpr bool insert_within(
    It begin, It first, It end, Lt& lt, std::iter_difference_t<It> budget) {
  return insert_tail<true>(begin, first, end, lt, budget);
}

// Sorts [begin, end) by straight insertion, given [begin, first) sorted,
// while the elements stand near their places. It stops at the first
// element that belongs more than near_reach places back; after elements
// in a row that each go back, where the one they passed belongs more than
// near_reach places on, or where more than near_reach of them went back
// in a row (near the end, where it cannot look that far on); or once the
// elements moved exceed near_moves for each element passed. Returns where it stopped: [begin,
// stop) is sorted, and [stop, end) as it was. So data whose disorder is
// local is sorted at a cost linear in it, and other data soon shows itself.
template <class It, class Lt>
constexpr It insert_near(It begin, It first, It end, Lt& lt) {
  using D = std::iter_difference_t<It>;
  D shifted = 0;
  D streak = 0;  // elements in a row that went back
  for (It i = first; i != end; ++i) {
    if (!lt(*i, *(i - 1))) {
      streak = 0;
      continue;
    }
    // A few in a row: the greatest so far, which each of them passed, may
    // belong far ahead.
    if (++streak == near_streak && end - i > near_reach && lt(*(i + near_reach), *(i - 1))) {
      return i;
    }
    if (streak > near_reach) return i;
    if (i - begin > near_reach && lt(*i, *(i - (near_reach + 1)))) return i;
    shifted += i - insert_one(begin, i, lt);
    if (shifted > near_moves * (i - begin)) return i + 1;
  }
  return end;
}

// run_end's argument for a non-increasing run.
inline constexpr bool descending_run = true;

// Returns the end of the non-decreasing (or, if `down`, non-increasing) run
// that starts at begin, begin < end.
// Aligned to a cache line: the scan of a sorted range is a few
// instructions run n / 4 times, and where its loop fell within the lines
// moved with unrelated code elsewhere; GCC's scan of 8-byte keys under a
// lambda took 20% longer at one place than at another.
template <class It, class Lt>
[[gnu::aligned(64)]] constexpr It run_end(It begin, It end, Lt& lt, bool down = false) {
  const auto out_of_order = [&lt, down](It i) -> int {
    return down ? lt(i[-1], i[0]) : lt(i[0], i[-1]);
  };
  It i = begin + 1;
  if constexpr (branch_free_value<It>) {
    // Four comparisons a step, with no branch between them, once the first
    // pair shows a run: shuffled data stops after one. A run still going
    // after four steps is likely long: values of up to 4 bytes then take
    // sixteen a step, which the compilers turn into a few vector compares
    // (a sorted million took a fifth less time); wider ones stay at four,
    // since x86-64's base set has no 64-bit vector compare, and sixteen of
    // them made the scan 3 times slower.
    if (i == end || out_of_order(i)) return i;
    ++i;
    const auto four_in_order = [&out_of_order](It p) {
      return !(out_of_order(p) | out_of_order(p + 1) | out_of_order(p + 2) | out_of_order(p + 3));
    };
    int steps = 0;
    for (; steps < 4 && end - i >= 4 && four_in_order(i); ++steps) i += 4;
    constexpr int wide = sizeof(std::iter_value_t<It>) <= 4 ? 16 : 4;
    if (steps == 4) {
      while (end - i >= wide) {
        int out = 0;
        for (int k = 0; k < wide; ++k) out |= out_of_order(i + k);
        if (out != 0) break;
        i += wide;
      }
    }
  }
  while (i != end && !out_of_order(i)) ++i;
  return i;
}

// Sorts [begin, end) by insertion and returns true, unless that takes more
// than partial_insertion_budget moves: it then returns false, the range a
// permutation of itself.
template <class It, class Lt>
constexpr bool insert_nearly_sorted(It begin, It end, Lt& lt) {
  return end - begin < 2 || insert_tail<true>(begin, begin + 1, end, lt, partial_insertion_budget);
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_INSERTION_HPP
