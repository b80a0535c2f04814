// SPDX-License-Identifier: BSL-1.0
// Data that runs in order: the presorted finish, and the sample that tells
// runs from shuffled data.
#ifndef SEQUENCE_ALGORITHMS_SORT_RUNS_HPP
#define SEQUENCE_ALGORITHMS_SORT_RUNS_HPP

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstring>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>

#include "insertion.hpp"
#include "shared.hpp"

namespace sequence_algorithms::detail {

// A comparison with its operands exchanged: a range read backwards ascends
// under it where it ascends under lt.
template <class Lt>
struct flipped {
  Lt& lt;
  template <class A, class B>
  constexpr bool operator()(A&& a, B&& b) const {
    return lt(std::forward<B>(b), std::forward<A>(a));
  }
};

// Whether inserting [i, end) into the sorted [begin, i) looks as if it fits
// `budget` moves: the places of a few elements spread over [i, end), found
// by binary search in [begin, i), tell how far the elements go on average.
// An estimate, and the insertion keeps its budget; but where the elements
// belong far back, as random rows appended to a sorted table do, a few
// comparisons save the budget's worth of moves that would be spent before
// the insertion gives up, at every level of the sort that tries it.
template <class It, class Lt>
constexpr bool tail_fits(It begin, It i, It end, Lt& lt, std::iter_difference_t<It> budget) {
  using D = std::iter_difference_t<It>;
  const D t = end - i;
  if (t == 0) return true;
  const D probes = std::min(t, D{tail_probes});
  // far / probes <= budget / t while far stays below this. One comparison
  // tells whether a probe would take far past it, and the answer is then
  // no; else its look-up is confined to the places within reach, so that
  // random rows appended cost a comparison where a look-up in the whole
  // run cost one a level of it, each a miss of the cache on a large run.
  const D too_far = (budget / t + 1) * probes;
  D far = 0;  // places the probes go back, in all
  for (D k = 0; k < probes; ++k) {
    const It x = i + k * (t / probes);
    // The first element of [begin, i) greater than *x. Not std::upper_bound:
    // it passes *x as a const value, and a comparison may take non-const
    // references.
    D lo = 0;
    D hi = i - begin;
    if (const D reach = hi - (too_far - far); reach >= 0) {
      if (lt(*x, begin[reach])) return false;
      lo = reach + 1;
    }
    while (lo < hi) {
      const D mid = lo + (hi - lo) / 2;
      if (lt(*x, begin[mid])) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    far += (i - begin) - lo;
  }
  return true;
}

// exchange_blocks for trivially copied elements: once the shorter block
// fits in exchange_buffer bytes it is copied aside and the longer one moved
// past it by memmove, at a third of the cost of swaps (a million int32
// keys, either compiler). Swapped, a block of one or two elements went
// along the longer one at every pass, and took a partition of strays four
// fifths of its time. The swaps of the other passes are a plain loop,
// which both compilers vectorize: swapped through the buffer by memcpy,
// they took three times as long under GCC.
template <class T>
void exchange_trivial(T* begin, T* mid, T* end) {
  alignas(T) unsigned char aside[exchange_buffer];
  constexpr auto fits = static_cast<std::ptrdiff_t>(exchange_buffer / sizeof(T));
  const auto bytes = [](std::ptrdiff_t k) { return static_cast<std::size_t>(k) * sizeof(T); };
  const auto swap_blocks = [](T* a, T* b, std::ptrdiff_t k) {
    for (std::ptrdiff_t i = 0; i < k; ++i) {
      T x = a[i];
      a[i] = b[i];
      b[i] = x;
    }
  };
  while (begin != mid && mid != end) {
    const std::ptrdiff_t before = mid - begin;
    const std::ptrdiff_t after = end - mid;
    if (after <= fits && after <= before) {
      std::memcpy(aside, mid, bytes(after));
      std::memmove(begin + after, begin, bytes(before));
      std::memcpy(begin, aside, bytes(after));
      return;
    }
    if (before <= fits) {
      std::memcpy(aside, begin, bytes(before));
      std::memmove(begin, mid, bytes(after));
      std::memcpy(begin + after, aside, bytes(before));
      return;
    }
    if (before <= after) {
      swap_blocks(begin, mid, before);
      begin = mid;
      mid += before;
    } else {
      swap_blocks(mid - after, mid, after);
      end = mid;
      mid -= after;
    }
  }
}

// Exchanges the blocks [begin, mid) and [mid, end) (Gries and Mills' block
// swap): each pass swaps the shorter block with the end of the longer one
// that borders it, which puts the shorter block's worth of elements in
// their places, so it takes at most end - begin swaps, every pass over
// adjacent memory. Not std::rotate: libc++ moves trivial elements around
// its cycles, a stride of the shorter block apart, which reads a range
// larger than the cache out of order. Out of line, since it runs once a
// range: inlined into the presorted finish, it made GCC's insertion of a
// pushed element 15% slower there. Aligned to a cache line, as run_end
// is: where its loop moved with unrelated code, Clang's exchange of a
// million int64 keys rotated by half took a fifth longer.
template <class It>
[[gnu::noinline, gnu::aligned(64)]] constexpr void exchange_blocks(It begin, It mid, It end) {
  using T = std::iter_value_t<It>;
  if constexpr (std::contiguous_iterator<It> && std::is_trivially_copyable_v<T> &&
                std::same_as<std::iter_reference_t<It>, T&>) {
    if (!std::is_constant_evaluated()) {
      exchange_trivial(std::to_address(begin), std::to_address(mid), std::to_address(end));
      return;
    }
  }
  while (begin != mid && mid != end) {
    const auto before = mid - begin;
    const auto after = end - mid;
    if (before <= after) {
      std::ranges::swap_ranges(begin, mid, mid, mid + before);
      begin = mid;
      mid += before;
    } else {
      std::ranges::swap_ranges(mid - after, mid, mid, end);
      end = mid;
      mid -= after;
    }
  }
}

// What the presorted finish left unsorted: the end of the non-decreasing
// run at begin; where the range was that run but for a short tail or head
// whose elements belong too far away to be inserted, how many they are;
// and the start of the non-decreasing run that reaches the end, where it
// looked for one (else end).
template <class It>
struct unfinished {
  It run;
  std::iter_difference_t<It> strays;
  bool at_head;
  It last_run;
};

// Returns {end} with [begin, end) sorted if the range was non-decreasing or
// non-increasing, non-decreasing but for local disorder, non-decreasing
// but for a short tail or a short head, which insertion puts in place
// within a budget of moves linear in the range, or rotated.
// Otherwise returns the end of the non-decreasing run at begin, with the
// range a permutation of itself, and the strays of a tail or head that did
// not fit. On shuffled data it gives up after a few comparisons.
// Out of line and aligned to a cache line, as the loops of local disorder
// it inlines run here for nearly every element of such data: inlined into
// the sort's loop, they moved with whatever changed there, and GCC's sort
// of int64 rotated by one under a lambda took 9% longer for a change that
// its elements never reach.
template <class It, class Lt>
[[gnu::noinline, gnu::aligned(64)]] constexpr unfinished<It> finish_presorted(It begin, It end,
                                                                              Lt& lt) {
  const auto n = end - begin;
  const auto few = n / unbalanced_ratio;
  const It run = run_end(begin, end, lt);
  if (run == end) return {end, 0, false, end};
  if (run == begin + 1 && run_end(begin, end, lt, descending_run) == end) {
    std::ranges::reverse(begin, end);
    return {end, 0, false, end};
  }
  // A sorted range rotated: two runs, no element of the second greater
  // than any of the first. Exchanging them sorts the range in at most n
  // swaps; a partition would exchange them too, but reversed, and then
  // reverse each half, two more passes over the range. A single element
  // before or after a run is left to the insertion below, whose shift
  // moves it for less than a swap an element. Elsewhere this costs a
  // comparison, and a scan that stops at the first step down.
  if (!lt(*begin, end[-1]) && run - begin > 1 && end - run > 1 && run_end(run, end, lt) == end) {
    exchange_blocks(begin, run, end);
    return {end, 0, false, end};
  }
  // Disorder that is local: each element a few places from its own.
  const It i = insert_near(begin, run, end, lt);
  if (i == end) return {end, 0, false, end};
  // An ascending range with a few elements appended: inserting them costs
  // at most about n moves, what one more partition would cost anyway. If
  // they cost more, the run at begin is known to be one element at least.
  if (end - i <= few) {
    if (!tail_fits(begin, i, end, lt, n)) return {i, end - i, false, end};
    return {insert_within(begin, i, end, lt, n) ? end : begin + 1, 0, false, end};
  }
  // A few elements before an ascending run that reaches the end: the same
  // insertion, on the range read backwards under the flipped comparison.
  const std::reverse_iterator<It> last(end);
  const std::reverse_iterator<It> first(begin);
  const flipped<Lt> down{lt};
  const auto run_back = run_end(last, first, down);
  const auto head = run_back.base() - begin;
  if (head > few) return {i, 0, false, run_back.base()};
  if (!tail_fits(last, run_back, first, down, n)) return {i, head, true, run_back.base()};
  return {insert_within(last, run_back, first, down, n) ? end : begin + 1, 0, false, end};
}

// Where [begin, run) and [last, end) are non-decreasing runs, run <= last,
// and the disorder lies between them: the elements of the first run not
// greater than any after it, and those of the last run not less than any
// before it, stand where sorting puts them. Returns the range that is left
// once they are set aside, found by binary search from the least element
// after the first run and the greatest before the last, if it is at most
// half of [begin, end); else returns {begin, end}, the range unchanged.
// Where a shuffled stretch is all the disorder, only it is left to sort.
// The scan of the middle costs two comparisons an element, and it stops as
// soon as neither end run can keep a quarter of the range.
template <class It, class Lt>
constexpr std::pair<It, It> narrow_to_disorder(It begin, It end, It run, It last, Lt& lt) {
  const auto n = end - begin;
  const auto quarter = n / 4;
  It least = last != end ? last : run;  // the last run's least is its first
  It most = run - 1;                    // and the first run's greatest its last
  // The first run keeps a quarter while its element there is not greater
  // than the least seen, the last run while its element there is not less
  // than the greatest.
  bool head_pays = run - begin >= quarter && !lt(*least, begin[quarter - 1]);
  bool tail_pays = end - last >= quarter && !lt(end[-quarter], *most);
  for (It p = run; p != last && (head_pays || tail_pays); ++p) {
    if (lt(*p, *least)) {
      least = p;
      head_pays = head_pays && !lt(*least, begin[quarter - 1]);
    }
    if (lt(*most, *p)) {
      most = p;
      tail_pays = tail_pays && !lt(end[-quarter], *most);
    }
  }
  if (!head_pays && !tail_pays) return {begin, end};
  It lo = begin;  // the first element of the first run greater than *least
  for (It hi = run; lo != hi;) {
    const It mid = lo + (hi - lo) / 2;
    if (lt(*least, *mid)) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  It hi = end;  // the first element of the last run not less than *most
  for (It from = last; from != hi;) {
    const It mid = from + (hi - from) / 2;
    if (lt(*mid, *most)) {
      from = mid + 1;
    } else {
      hi = mid;
    }
  }
  if (hi - lo > n / 2) return {begin, end};
  return {lo, hi};
}

// Whether the presorted finish is worth its scan on a part of a range
// whose own finish failed on `strays` elements at one end, its head if
// `at_head`, that belonged too far away: a partition that keeps runs
// leaves such elements, and those it exchanged for them, at the same end
// of each part, and scanning the run before them would find them again at
// every level. A look-up of a few of the part's last (or first) strays
// elements tells whether they fit now.
template <class It, class Lt>
constexpr bool may_finish(It begin, It end, Lt& lt, std::iter_difference_t<It> strays,
                          bool at_head) {
  const auto n = end - begin;
  if (strays == 0) return true;
  if (strays > n / unbalanced_ratio) return false;
  if (!at_head) return tail_fits(begin, end - strays, end, lt, n);
  const std::reverse_iterator<It> last(end);
  const std::reverse_iterator<It> first(begin);
  const flipped<Lt> down{lt};
  return tail_fits(last, first - strays, first, down, n);
}

// How [first, last) is partitioned: by the two-cursor partition where the
// data runs in order, by a branch-free or block partition where it is
// shuffled; and where it runs in order but a share of it stands out of
// place (in_broken_runs), by the block partition, which keeps the order of
// what need not move as the two-cursor one does, without its branches.
enum class data_shape { shuffled, in_runs, in_broken_runs };

// How [begin, end), n >= sample_limit, looks from a sample of triples of
// neighbours. In runs where it looks presorted, so that comparisons
// against any pivot come in runs and the two-cursor partition's branches
// are predicted: most of the triples are monotone (on shuffled data a
// third are), or their first elements, spread over the range, ascend or
// descend but for one step, as where the disorder is local to stretches
// shorter than the sample's stride. In broken runs, if `broken` is asked
// for, where fewer of the triples are monotone, but still many, and most
// of the steps go one way, as where a fifth of the elements stand out of
// place: the block partition keeps the runs of the others for the leaves
// (see broken_runs_monotone). Else shuffled.
template <class It, class Lt>
constexpr data_shape sampled_shape(It begin, It end, Lt& lt, bool broken) {
  assert(end - begin >= sample_limit);
  const auto n = end - begin;
  const auto stride = (n - 2) / sample_triples;
  int monotone = 0;
  int ascending = 0;
  int descending = 0;
  for (int k = 0; k < sample_triples; ++k) {
    const It p = begin + stride * k;
    const bool up = !lt(p[1], p[0]);
    const bool down = !lt(p[0], p[1]);
    if constexpr (branch_free_value<It>) {
      // All four comparisons, with no branch between them: on shuffled
      // data each branch of the short-circuit form is a coin toss, and
      // their misses cost the sort of a few hundred keys a twentieth.
      const bool rises = !lt(p[2], p[1]);
      const bool falls = !lt(p[1], p[2]);
      monotone += (up && rises) || (down && falls) ? 1 : 0;
    } else {
      monotone += ((up && !lt(p[2], p[1])) || (down && !lt(p[1], p[2]))) ? 1 : 0;
    }
    if (k > 0) {
      ascending += lt(p[-stride], p[0]) ? 1 : 0;
      descending += lt(p[0], p[-stride]) ? 1 : 0;
    }
  }
  constexpr int steps = sample_triples - 1;
  if (monotone >= sample_monotone || ascending >= steps - 1 || descending >= steps - 1) {
    return data_shape::in_runs;
  }
  const bool broken_runs = broken && monotone >= broken_runs_monotone &&
                           std::max(ascending, descending) >= broken_runs_steps;
  return broken_runs ? data_shape::in_broken_runs : data_shape::shuffled;
}

// True when the first start_steps steps of [begin, end), end - begin >
// start_steps, go down at least start_descents times and up as often: as
// a shuffled range's nearly always do (half of them each way, on
// average), and a sorted or reversed one's with a few strays or each key
// a few places off rarely do. For a call's range of up to a few hundred
// elements: the presorted finish would insert such a range as local
// disorder until its budget ran out, some 32 elements in, which cost a
// sort of 48 shuffled keys twice its partitions and leaves.
template <class It, class Lt>
constexpr bool starts_shuffled(It begin, [[maybe_unused]] It end, Lt& lt) {
  assert(end - begin > start_steps);
  int down = 0;
  for (int k = 1; k <= start_steps; ++k) down += lt(begin[k], begin[k - 1]) ? 1 : 0;
  return down >= start_descents && start_steps - down >= start_descents;
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_RUNS_HPP
