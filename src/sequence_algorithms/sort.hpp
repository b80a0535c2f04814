// SPDX-License-Identifier: BSL-1.0
// isort and insert_sort: sort a range in place, by a partitioning sort that
// finishes every short range by straight insertion.
//
// The sort's loop is partly based on Orson Peters' pattern-defeating
// quicksort ("Pattern-defeating Quicksort", 2021): a ninther pivot, the
// elements equal to an earlier pivot gathered in one pass, the shorter part
// recursed into. Its worst case is bounded without a fallback algorithm:
// after a badly unbalanced split the next pivot comes from a deterministic
// selection (Blum, Floyd, Pratt, Rivest and Tarjan's median of medians,
// 1973), which leaves a fixed fraction of the range on each side.
#ifndef SEQUENCE_ALGORITHMS_SORT_HPP
#define SEQUENCE_ALGORITHMS_SORT_HPP

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <utility>

#include "sort/concepts.hpp"
#include "sort/insertion.hpp"
#include "sort/kernels.hpp"
#include "sort/keys.hpp"
#include "sort/ops.hpp"
#include "sort/partition.hpp"
#include "sort/pivot.hpp"
#include "sort/records.hpp"
#include "sort/runs.hpp"
#include "sort/selection.hpp"
#include "sort/shared.hpp"
#include "sort/string_ops.hpp"
#include "sort/strings.hpp"
#include "sort/traits.hpp"
#include "sort/widened.hpp"

namespace sequence_algorithms {

namespace detail {

// What sort_range knows of a range from the step that made it.
template <class D>
struct range_state {
  bool leftmost;       // else *(begin - 1) is a pivot no element is less than
  bool slow_progress;  // the step before shrank its range by less than the guaranteed share
  bool from_runs;      // the range came from data that ran in order
  bool runs_kept;      // ... by a partition that moved few of its elements
  bool no_order;       // the comparison was seen not to be a strict weak order
  D strays = 0;        // ... and how many elements at one end of it may stand far from their places
  bool strays_at_head = false;  // ... its first, else its last
  bool run_besides = false;     // ... exactly so many, the others one non-decreasing run
  D moved = 0;                  // the elements that the partition that cut it moved
  bool runs_broken = false;     // ... more than 1/broken_runs_ratio of its range, each apart
};

template <class It, class Ops>
constexpr bool sort_range(It begin, It end, Ops& ops,
                          range_state<std::iter_difference_t<It>> state);

// Operations that count the frames of sort_range open at once, as a test's
// may: `frames` now, and the most there were, `deepest`. The sort's own
// operations have neither, and their frame_counter is empty.
template <class Ops>
concept counts_frames = requires(Ops& ops) {
  { ops.frames } -> std::same_as<int&>;
  { ops.deepest } -> std::same_as<int&>;
};
template <class Ops>
struct frame_counter {
  constexpr explicit frame_counter(Ops& /*ops*/) {}
};
template <counts_frames Ops>
struct frame_counter<Ops> {
  constexpr explicit frame_counter(Ops& o) : ops(o) {
    ops.deepest = std::max(ops.deepest, ++ops.frames);
  }
  constexpr ~frame_counter() { --ops.frames; }
  frame_counter(const frame_counter&) = delete;
  frame_counter& operator=(const frame_counter&) = delete;
  Ops& ops;
};

// Moves to *begin the median of a sample of about sqrt(n) elements of
// [begin, end), n >= sampled_pivot_limit, spread evenly over the range: the
// sample is gathered at the front and sorted there, by the sort's own loop,
// which is why this pivot chooser stands here and not with the others.
// Returns false if sorting it showed that the comparison is not a strict weak order.
template <class It, class Ops>
constexpr bool choose_pivot_by_sample(It begin, It end, Ops& ops) {
  using D = std::iter_difference_t<It>;
  const D n = end - begin;
  // An odd size at most sqrt(n), so that the stride is at least the size
  // and the sample's places lie outside the front it is gathered into.
  const auto half_width =
      static_cast<int>((std::bit_width(static_cast<std::make_unsigned_t<D>>(n)) - 1) / 2);
  const D size = (D{1} << half_width) - 1;
  const D stride = n / size;
  for (D k = 1; k < size; ++k) std::ranges::iter_swap(begin + k, begin + k * stride);
  const bool ordered = sort_range(begin, begin + size, ops,
                                  range_state<D>{.leftmost = true,
                                                 .slow_progress = false,
                                                 .from_runs = false,
                                                 .runs_kept = false,
                                                 .no_order = false});
  std::ranges::iter_swap(begin, begin + size / 2);
  return ordered;
}

// What a round of sort_range does with a range longer than insertion_limit.
enum class next_step {
  done,              // the range was presorted, and is sorted now
  gather_equals,     // the pivot at *begin equals the pivot before the range
  partition,         // partition around the pivot at *begin
  partition_strays,  // partition the strays around the first of them, and split the run
  gather_strays,     // ... gather the equals of the first, which equals the pivot before
  no_order,          // the comparison was seen not to be a strict weak order
};

// A round's decision, and what it found of the range on the way.
struct step {
  next_step next;
  data_shape shape;  // how the range is partitioned
  bool selected;     // the pivot came from the selection
};

// Where the presorted finish of [begin, end) failed between the runs
// [begin, run) and [last, end): sorts what is left of it once the runs'
// elements in place are set aside, if that is at most half, and returns
// done (or no_order, if that sort saw the comparison is no order); else
// returns partition, the range unchanged. Out of the loop, and its range
// sorted by a call of its own, so that the loop keeps its shape: a loop
// that narrowed its own range ran 5% slower on data that never narrows.
template <class It, class Ops>
[[gnu::noinline]] constexpr next_step sort_disorder(
    It begin, It end, It run, It last, Ops& ops,
    const range_state<std::iter_difference_t<It>>& state) {
  const auto [lo, hi] = narrow_to_disorder(begin, end, run, last, ops);
  if (lo == begin && hi == end) return next_step::partition;
  if (hi - lo < 2) return next_step::done;
  // *(lo - 1) is no greater than any element left: a former pivot's role.
  const range_state<std::iter_difference_t<It>> inner{.leftmost = state.leftmost && lo == begin,
                                                      .slow_progress = false,
                                                      .from_runs = true,
                                                      .runs_kept = true,
                                                      .no_order = false};
  return sort_range(lo, hi, ops, inner) ? next_step::done : next_step::no_order;
}

// Inserts the `strays` elements at the end of [begin, end) (its head if
// `at_head`) into the non-decreasing run that is the rest of it, within a
// budget of n moves. Returns false where that ran out, the range then a
// permutation of itself.
template <class It, class Ops>
constexpr bool insert_strays(It begin, It end, Ops& ops, std::iter_difference_t<It> strays,
                             bool at_head) {
  const auto n = end - begin;
  if (!at_head) return insert_within(begin, end - strays, end, ops, n);
  const std::reverse_iterator<It> last(end);
  const std::reverse_iterator<It> first(begin);
  const flipped<Ops> down{ops};
  return insert_within(last, first - strays, first, down, n);
}

// Where [begin, end) is a non-decreasing run and state.strays elements at
// one end of it that did not fit there, moves a pivot chosen among the
// strays to the first of them and returns partition_strays, or
// gather_strays where it equals the former pivot before the range (see
// choose_step), or no_order where choosing it showed that the comparison
// is not a strict weak order. After a poor split of the strays (`select`)
// the pivot is their median of medians, or where they are few their
// median once they are inserted, so that the strays' levels stay
// logarithmic, each a move of the run's elements across it.
template <class It, class Ops>
constexpr next_step choose_strays_pivot(It begin, It end, Ops& ops,
                                        const range_state<std::iter_difference_t<It>>& state,
                                        bool select, bool after_equals) {
  const auto t = state.strays;
  const It first = state.strays_at_head ? begin : end - t;
  if (select && t > insertion_limit) {
    if (!choose_pivot_by_selection(first, first + t, ops)) return next_step::no_order;
  } else if (select) {
    ops.insert(first, first + t);
    std::ranges::iter_swap(first, first + t / 2);
  } else if (t >= sampled_pivot_limit) {
    if (!choose_pivot_by_sample(first, first + t, ops)) return next_step::no_order;
  } else if (t >= 3) {
    choose_pivot(first, first + t, ops);
  }
  if (!state.leftmost && !ops(*(begin - 1), *first)) {
    return after_equals ? next_step::no_order : next_step::gather_strays;
  }
  return next_step::partition_strays;
}

// Decides what a round of sort_range does with [begin, end), n >
// insertion_limit, as `state` and `after_equals` (the round before gathered
// equal keys) describe it, and moves the round's pivot to *begin. Data that
// ran in order is first finished where it is presorted; its shape then
// picks the pivot: the median of a sample for large shuffled ranges, the
// median of two runs or a ninther otherwise, and after a bad split the
// median of medians.
// Always inlined into the loop: out of line, the round's state and its
// answer go through memory each round, which cost 1 to 3% more executed
// instructions on shuffled keys.
template <class It, class Ops>
[[gnu::always_inline]] constexpr inline step choose_step(
    It begin, It end, Ops& ops, range_state<std::iter_difference_t<It>>& state, bool after_equals) {
  const auto n = end - begin;
  // A part of a partition of strays: the run needs no scan, and its strays
  // are inserted where they fit, else partitioned again.
  if (state.run_besides) {
    state.run_besides = false;
    if (state.strays == 0) {
      return {.next = next_step::done, .shape = data_shape::in_runs, .selected = false};
    }
    if (!may_finish(begin, end, ops, state.strays, state.strays_at_head)) {
      return {
          .next = choose_strays_pivot(begin, end, ops, state, state.slow_progress, after_equals),
          .shape = data_shape::in_runs,
          .selected = false};
    }
    if (insert_strays(begin, end, ops, state.strays, state.strays_at_head)) {
      return {.next = next_step::done, .shape = data_shape::in_runs, .selected = false};
    }
    state.strays = 0;  // over the budget: the range is scanned afresh
  }
  // A range cut by a partition of shuffled data has no runs left to find.
  It run = end;
  bool two_runs = false;  // [run, end) is seen to ascend
  if (state.from_runs && state.strays == 0 && state.moved > finish_moved_limit) {
    // The partition that cut the range exchanged more than a few elements
    // that stood far from their places, and the presorted finish would
    // stop at the first of those that the range holds, after a scan that
    // costs 4% of a sort of 1% random swaps. Only a range the partition
    // left reversed, as it leaves the halves of a rotated range, is finished.
    if (ops(begin[1], begin[0]) && run_end(begin, end, ops, descending_run) == end) {
      std::ranges::reverse(begin, end);
      return {.next = next_step::done, .shape = data_shape::in_runs, .selected = false};
    }
  } else if (state.from_runs && may_finish(begin, end, ops, state.strays, state.strays_at_head)) {
    const unfinished<It> f = finish_presorted(begin, end, ops);
    if (f.run == end)
      return {.next = next_step::done, .shape = data_shape::in_runs, .selected = false};
    const It last = std::max(f.last_run, f.run);
    if (n >= narrowing_limit && (f.run - begin) + (end - last) >= n - n / 4) {
      const next_step next = sort_disorder(begin, end, f.run, last, ops, state);
      if (next != next_step::partition)
        return {.next = next, .shape = data_shape::in_runs, .selected = false};
    }
    run = f.run;
    two_runs = f.last_run <= run;
    state.strays = f.strays;
    state.strays_at_head = f.at_head;
    // Its strays are partitioned on their own, unless the split before
    // was poor, whose next split must be the selection's.
    if (f.strays != 0 && !state.slow_progress) {
      return {.next = choose_strays_pivot(begin, end, ops, state, false, after_equals),
              .shape = data_shape::in_runs,
              .selected = false};
    }
  }
  // A range keeps the runs of the range it came from where the partition
  // that cut it kept them, and is not sampled again: on 1% of random swaps
  // the samples of such ranges cost 2% of the sort's comparisons. Only a
  // range long enough for the sample is looked at afresh. Where the leaves
  // are the scalar insertion's, a part too short for the sample keeps
  // broken runs too (see broken_runs_monotone).
  data_shape shape = data_shape::shuffled;
  if (state.from_runs) {
    if (state.runs_kept) {
      shape = data_shape::in_runs;
    } else if (n >= sample_limit) {
      shape = sampled_shape(begin, end, ops, scalar_leaves<Ops>);
    } else if (scalar_leaves<Ops> && state.runs_broken) {
      shape = data_shape::in_broken_runs;
    }
    if (shape == data_shape::in_runs && state.runs_broken) shape = data_shape::in_broken_runs;
  }
  if (shape == data_shape::shuffled && n >= sampled_pivot_limit) {
    if (!choose_pivot_by_sample(begin, end, ops)) {
      return {.next = next_step::no_order, .shape = shape, .selected = false};
    }
  } else if (shape == data_shape::shuffled ||
             !choose_pivot_of_runs(begin, run, end, ops, two_runs)) {
    choose_pivot(begin, end, ops, scalar_leaves<Ops> ? ninther_limit : kernel_ninther_limit);
  }
  // The pivot equals the former pivot before the range: all its equals are
  // done once gathered, and only the greater ones remain. This keeps many
  // equal keys linear instead of quadratic. Right after a gathering, every
  // element left is greater than the equals gathered, so an equal pivot
  // shows that the comparison is no order.
  if (!state.leftmost && !ops(*(begin - 1), *begin)) {
    return {.next = after_equals ? next_step::no_order : next_step::gather_equals,
            .shape = shape,
            .selected = false};
  }
  const bool selected = state.slow_progress;
  if (selected && !choose_pivot_by_selection(begin, end, ops)) {
    return {.next = next_step::no_order, .shape = shape, .selected = true};
  }
  return {.next = next_step::partition, .shape = shape, .selected = selected};
}

// Sorts [begin, end) as `state` describes it, by the comparison and the
// kernels that `ops` carries. Returns false if it saw that the comparison is
// not a strict weak order.
//
// It recurses into the shorter part and loops on the longer one, so each
// frame holds at most half its caller's range and the depth stays below
// log2(n) whatever the splits. A step that shrinks the range by less than
// its guaranteed share costs a partition; the next one, by a pivot from the
// selection, shrinks it by that share, so on every input the sort makes
// O(n log n) comparisons.
//
// Under a comparison that is not an order the same holds: the selection's
// split then shows it, and from there on no order exists to respect, so
// every range is halved without comparisons down to the insertion sort.
//
// Data that runs in order is partitioned by the two-cursor partition, which
// keeps the runs; once a range looks shuffled, its parts are not sampled
// again, since the other partitions leave no runs behind.
template <class It, class Ops>
constexpr bool sort_range(It begin, It end, Ops& ops,
                          range_state<std::iter_difference_t<It>> state) {
  using D = std::iter_difference_t<It>;
  [[maybe_unused]] const frame_counter<Ops> frame(ops);
  bool after_equals = false;
  for (;;) {
    const D n = end - begin;
    if (n <= insertion_limit) {
      // A short range of data that runs in order is often sorted already:
      // the scan costs a comparison an element, the vector insertion more.
      if (!state.from_runs || n < 2 || run_end(begin, end, ops) != end) ops.insert(begin, end);
      return !state.no_order;
    }
    if (state.no_order) {
      const It mid = begin + n / 2;
      sort_range(begin, mid, ops, state);
      begin = mid;
      continue;
    }
    const step st = choose_step(begin, end, ops, state, after_equals);
    state.from_runs = st.shape != data_shape::shuffled;
    // One arm for each answer; a header built with every warning on
    // cannot use a switch, which would need a default and must not have one.
    if (st.next == next_step::done) return true;
    if (st.next == next_step::no_order) {
      state.no_order = true;
      continue;
    }
    if (st.next == next_step::gather_equals) {
      begin = partition_left(begin, end, ops, st.shape);
      after_equals = true;
      state.slow_progress = state.slow_progress && n - (end - begin) < guaranteed_share(n);
      continue;
    }
    after_equals = false;
    if (st.next == next_step::gather_strays) {
      const auto [rest, strays] =
          gather_strays(begin, end, ops, state.strays, state.strays_at_head);
      begin = rest;
      state.strays = strays;
      state.run_besides = true;
      after_equals = true;
      continue;
    }
    if (st.next == next_step::partition_strays) {
      const D t = state.strays;
      const auto [s, left, right] = partition_strays(begin, end, ops, t, state.strays_at_head);
      state.run_besides = true;
      state.slow_progress = std::max(left, right) > t - guaranteed_share(t);
      state.runs_kept = false;
      state.runs_broken = false;
      state.moved = 0;
      if (s - begin < end - (s + 1)) {
        state.strays = left;
        state.no_order = !sort_range(begin, s, ops, state);
        begin = s + 1;
        state.leftmost = false;
        state.strays = right;
      } else {
        range_state<D> part = state;
        part.leftmost = false;
        part.strays = right;
        state.no_order = !sort_range(s + 1, end, ops, part);
        end = s;
        state.strays = left;
      }
      continue;
    }
    // next_step::partition
    const auto [s, moved, apart] = partition_right(begin, end, ops, st.shape);
    // [begin, s) < *s, and no element of (s, end) is less than *s.
    It rest = s + 1;
    if (st.selected && !split_as_guaranteed(begin, s, end, ops, rest)) {
      state.no_order = true;
      continue;
    }
    // [begin, s) < *s, [s, rest) equal to it, [rest, end) not less.
    state.slow_progress = std::max(s - begin, end - rest) > n - guaranteed_share(n);
    // Strays scattered through the range leave it more to move (see
    // scattered_kept_ratio).
    const bool scattered = scalar_leaves<Ops> && state.strays == 0;
    state.runs_kept = moved <= n / (scattered ? scattered_kept_ratio : kept_runs_ratio);
    state.moved = moved;
    state.runs_broken = apart > n / broken_runs_ratio;
    // The strays, and the elements exchanged for them, stay at that end.
    if (state.strays != 0) {
      const D strays = std::min(state.strays, n);
      state.strays = strays + std::min(moved, n - strays);
    }
    // Nothing moved: the parts may be sorted already, or nearly so.
    if (!moved && !state.slow_progress && insert_nearly_sorted(begin, s, ops) &&
        insert_nearly_sorted(rest, end, ops)) {
      return true;
    }
    // Two leaves of shuffled keys go to a kernel set's insertion at once,
    // which overlaps their work.
    if constexpr (!scalar_leaves<Ops>) {
      if (!state.from_runs && s - begin <= insertion_limit && end - rest <= insertion_limit) {
        ops.insert_pair(begin, s, rest, end);
        return true;
      }
    }
    if (s - begin < end - rest) {
      state.no_order = !sort_range(begin, s, ops, state);
      begin = rest;
      state.leftmost = false;
    } else {
      const range_state<D> right{.leftmost = false,
                                 .slow_progress = state.slow_progress,
                                 .from_runs = state.from_runs,
                                 .runs_kept = state.runs_kept,
                                 .no_order = false,
                                 .strays = state.strays,
                                 .strays_at_head = state.strays_at_head,
                                 .moved = state.moved,
                                 .runs_broken = state.runs_broken};
      state.no_order = !sort_range(rest, end, ops, right);
      end = s;
    }
  }
}

// Sorts [begin, end), end - begin >= 2, by the comparison and kernels of ops.
// The range may run in order, unless its start looks shuffled where it is
// shorter than twice near_reach: the presorted finish then cannot look
// near_reach places ahead over most of it, and would insert a shuffled
// range until its budget ran out (see starts_shuffled).
template <class It, class Ops>
constexpr void sort_all(It begin, It end, Ops& ops) {
  if (end - begin <= insertion_limit) {
    ops.insert(begin, end);
    return;
  }
  const bool may_run = end - begin >= 2 * near_reach || !starts_shuffled(begin, end, ops);
  sort_range(begin, end, ops,
             range_state<std::iter_difference_t<It>>{.leftmost = true,
                                                     .slow_progress = false,
                                                     .from_runs = may_run,
                                                     .runs_kept = false,
                                                     .no_order = false});
}

// Sorts the integer keys [a, a + n), n >= 2, under `<` by the best kernel
// set: where every contiguous form of integer, floating-point and pair keys
// ends, one instance per key type. In compiled mode the library holds
// these instances and a user's file declares them only (see the end of
// this file).
// Unconstrained: GCC 12 mangles a constrained parameter in a call but not in
// an explicit instantiation, and compiled mode would not link.
template <class T>
void sort_best_keys(T* a, std::ptrdiff_t n) {
  if constexpr (best_kernels::takes<T>) {
    prepare_kernels<best_kernels, T>();
    sort_ops<best_kernels, projected_less<less, std::identity>> ops{};
    sort_all(a, a + n, ops);
  } else {
    sort_ops<scalar_kernels, projected_less<less, std::identity>> ops{};
    sort_all(a, a + n, ops);
  }
}

// Sorts the contiguous keys [a, a + n), n >= 2, of a form that kernel_form
// admits, by kernel set K where it takes them: the integer keys that K
// takes directly, the ones under `>` complemented, and floating-point keys
// and pairs, tuples and arrays of integers mapped to integers. Keys that K
// does not take are sorted by the scalar operations.
template <class K, class T, class Comp>
void sort_keys(T* a, std::ptrdiff_t n, Comp comp) {
  if constexpr (float_key<T>) {
    using U = float_bits<T>;
    constexpr bool down = plain_greater<Comp, T>;
    U* const keys = to_ordered_bits<down>(a, n);
    sort_keys<K>(keys, n, less{});
    from_ordered_bits<down>(keys, n);
  } else if constexpr (integer_tuple<T>) {
    const tuple_order<T> order;
    tuple_bits<T>* const keys = to_tuple_keys(a, n, order);
    if constexpr (plain_greater<Comp, T>) {
      sort_keys<K>(keys, n, std::greater<>{});
    } else {
      sort_keys<K>(keys, n, less{});
    }
    from_tuple_keys<T>(keys, n, order);
  } else if constexpr (plain_greater<Comp, T> && K::template takes<T>) {
    complement(a, n);
    sort_keys<K>(a, n, less{});
    complement(a, n);
  } else if constexpr (std::same_as<K, best_kernels> && plain_less<Comp, T>) {
    // Every comparison plain_less admits orders integers as `<` does.
    sort_best_keys(a, n);
  } else if constexpr (K::template takes<T>) {
    prepare_kernels<K, T>();
    sort_ops<K, projected_less<Comp, std::identity>> ops{{std::move(comp), {}}};
    sort_all(a, a + n, ops);
  } else {
    sort_ops<scalar_kernels, projected_less<Comp, std::identity>> ops{{std::move(comp), {}}};
    sort_all(a, a + n, ops);
  }
}

// Sorts [begin, end), end - begin >= 2, by insertion alone if `by_insertion`,
// else by the whole sort. Decides once, for the whole call, which code
// runs: the kernels of K for the forms that they implement, and only at
// run time; constant evaluation, and every other form, take the scalar
// operations, whose result the kernels give too. Floating-point keys that
// the kernels do not sort are compared by the bits they would map them to.
template <class K, bool by_insertion, class It, class Comp, class Proj>
constexpr void sort_impl(It begin, It end, Comp comp, Proj proj) {
  if (!std::is_constant_evaluated()) {
    if constexpr (by_insertion && vector_path<K, It, Comp, Proj>) {
      prepare_kernels<K, std::iter_value_t<It>>();
      sort_ops<K, projected_less<Comp, Proj>> ops{{std::move(comp), std::move(proj)}};
      ops.insert(std::to_address(begin), std::to_address(begin) + (end - begin));
      return;
    } else if constexpr (!by_insertion && kernel_form<It, Comp, Proj>) {
      sort_keys<K>(std::to_address(begin), end - begin, std::move(comp));
      return;
    } else if constexpr (member_key_form<It, Comp, Proj>) {
      prepare_kernels<K, std::uint64_t>();
      member_key_ops<K, projected_less<Comp, Proj>> ops{{{std::move(comp), std::move(proj)}}};
      if constexpr (by_insertion) {
        ops.insert(begin, end);
      } else {
        sort_all(begin, end, ops);
      }
      return;
    } else if constexpr (string_form<It, Comp, Proj>) {
      constexpr bool down = plain_greater<Comp, std::iter_value_t<It>>;
      if constexpr (by_insertion) {
        string_ops<down, false, projected_less<byte_string_order<down, false>, Proj>> ops{};
        ops.insert(begin, end);
      } else if (const std::size_t skip = shared_prefix(begin, end); skip == 0) {
        using order = byte_string_order<down, false>;
        string_ops<down, false, projected_less<order, Proj>> ops{};
        sort_all(begin, end, ops);
      } else {
        using order = byte_string_order<down, true>;
        string_ops<down, true, projected_less<order, Proj>> ops{{{{.skip = skip}, {}}}};
        sort_all(begin, end, ops);
      }
      return;
    }
  }
  if constexpr (!by_insertion && float_form<It, Comp, Proj>) {
    using by_bits = ordered_float_less<plain_greater<Comp, std::iter_value_t<It>>>;
    sort_ops<scalar_kernels, projected_less<by_bits, Proj>> ops{{{}, std::move(proj)}};
    sort_all(begin, end, ops);
  } else {
    sort_ops<scalar_kernels, projected_less<Comp, Proj>> ops{{std::move(comp), std::move(proj)}};
    if constexpr (by_insertion) {
      ops.insert(begin, end);
    } else {
      sort_all(begin, end, ops);
    }
  }
}

// isort with the kernel set K, or with the best one the machine runs.
template <class K>
struct isort_fn {
  template <std::random_access_iterator It, std::sentinel_for<It> S, class Comp = less,
            class Proj = std::identity>
  requires sortable_by<It, Comp, Proj>
  constexpr It operator()(It begin, S last, Comp comp = {}, Proj proj = {}) const {
    const It end = std::ranges::next(begin, last);
    if (end - begin >= 2) {
      if constexpr (narrow_difference<It>) {
        sort_impl<K, false>(widened(begin), widened(end), std::move(comp), std::move(proj));
      } else {
        sort_impl<K, false>(begin, end, std::move(comp), std::move(proj));
      }
    }
    return end;
  }

  template <std::ranges::random_access_range R, class Comp = less, class Proj = std::identity>
  requires sortable_by<std::ranges::iterator_t<R>, Comp, Proj>
  constexpr std::ranges::borrowed_iterator_t<R> operator()(R&& r, Comp comp = {},
                                                           Proj proj = {}) const {
    return (*this)(std::ranges::begin(r), std::ranges::end(r), std::move(comp), std::move(proj));
  }
};

// insert_sort with the kernel set K, or with the best one the machine runs.
template <class K>
struct insert_sort_fn {
  template <std::random_access_iterator It, std::sentinel_for<It> S, class Comp = less,
            class Proj = std::identity>
  requires sortable_by<It, Comp, Proj>
  constexpr It operator()(It begin, S last, Comp comp = {}, Proj proj = {}) const {
    const It end = std::ranges::next(begin, last);
    if (begin < end) sort_impl<K, true>(begin, end, std::move(comp), std::move(proj));
    return end;
  }

  template <std::ranges::random_access_range R, class Comp = less, class Proj = std::identity>
  requires sortable_by<std::ranges::iterator_t<R>, Comp, Proj>
  constexpr std::ranges::borrowed_iterator_t<R> operator()(R&& r, Comp comp = {},
                                                           Proj proj = {}) const {
    return (*this)(std::ranges::begin(r), std::ranges::end(r), std::move(comp), std::move(proj));
  }
};

// The sorts with a kernel set named by the caller, for the tests and the
// benchmark, which run every kernel set the machine has.
template <class K>
inline constexpr isort_fn<K> sort_with{};
template <class K>
inline constexpr insert_sort_fn<K> insert_sort_with{};

}  // namespace detail

// insert_sort(begin, end, comp = {}, proj = {}), insert_sort(range, comp, proj)
//
// end may be a sentinel of begin's. Sorts [begin, end) into non-decreasing order of proj(element)
// under comp, by straight insertion: stable, one comparison per element on ascending input, and it
// reads nothing outside the range. If a comparison throws, the range holds the elements it held
// before, in some order. Returns the end iterator.
// The type named in a compiler's message about a call of insert_sort.
struct insert_sort_fn : detail::insert_sort_fn<detail::best_kernels> {};
inline constexpr insert_sort_fn insert_sort{};

// isort(begin, end, comp = {}, proj = {}), isort(range, comp, proj)
//
// end may be a sentinel of begin's. Sorts [begin, end) into non-decreasing order of proj(element)
// under comp, in place and not stably, in O(n log n) comparisons on every input. Ranges of at most
// 32 elements go to insert_sort; longer ones are partitioned. If a comparison throws, the range
// holds the elements it held before. Returns the end iterator.
//
// Contiguous float and double keys under `<` or std::greater<>, volatile
// ones too, are sorted by their bit patterns mapped to integers of the same
// order, at run time and in constant evaluation alike: the numbers in order,
// -0.0 before +0.0 (equal under `<`, so either order is sorted), and every
// NaN after every number, whatever its sign. Strings of bytes under `<` or
// std::greater<>, unprojected, are compared a word at a time from the end
// of the prefix they all share, in their own order. Records projected by a
// pointer to an integer, float or double member sort their short ranges by
// those keys, in the order the records' insertion gives.
// The type named in a compiler's message about a call of isort: the
// algorithm's, not the kernels'.
struct isort_fn : detail::isort_fn<detail::best_kernels> {};
inline constexpr isort_fn isort{};

}  // namespace sequence_algorithms

// Compiled mode: a build that links the library (the CMake target
// shuffle_sort::sequence_algorithms_compiled, or pkg-config's
// shuffle_sort_compiled) defines SEQUENCE_ALGORITHMS_COMPILED, and the
// sort of every integer key type, with its kernels, is compiled once, in
// the library, instead of in every file that sorts. The library's own
// source defines SEQUENCE_ALGORITHMS_INSTANTIATE as nothing, which makes
// these declarations its definitions.
#if defined(SEQUENCE_ALGORITHMS_COMPILED)
#if !defined(SEQUENCE_ALGORITHMS_INSTANTIATE)
#define SEQUENCE_ALGORITHMS_INSTANTIATE extern
#endif
// A type, which parentheses would not leave one.
// NOLINTBEGIN(bugprone-macro-parentheses)
#define SEQUENCE_ALGORITHMS_SORT_OF(T)                                                          \
  SEQUENCE_ALGORITHMS_INSTANTIATE template void sequence_algorithms::detail::sort_best_keys<T>( \
      T*, std::ptrdiff_t);
// NOLINTEND(bugprone-macro-parentheses)
SEQUENCE_ALGORITHMS_SORT_OF(signed char)
SEQUENCE_ALGORITHMS_SORT_OF(unsigned char)
SEQUENCE_ALGORITHMS_SORT_OF(char)
SEQUENCE_ALGORITHMS_SORT_OF(short)
SEQUENCE_ALGORITHMS_SORT_OF(unsigned short)
SEQUENCE_ALGORITHMS_SORT_OF(int)
SEQUENCE_ALGORITHMS_SORT_OF(unsigned int)
SEQUENCE_ALGORITHMS_SORT_OF(long)
SEQUENCE_ALGORITHMS_SORT_OF(unsigned long)
SEQUENCE_ALGORITHMS_SORT_OF(long long)
SEQUENCE_ALGORITHMS_SORT_OF(unsigned long long)
SEQUENCE_ALGORITHMS_SORT_OF(wchar_t)
SEQUENCE_ALGORITHMS_SORT_OF(char8_t)
SEQUENCE_ALGORITHMS_SORT_OF(char16_t)
SEQUENCE_ALGORITHMS_SORT_OF(char32_t)
#undef SEQUENCE_ALGORITHMS_SORT_OF
#endif

#endif  // SEQUENCE_ALGORITHMS_SORT_HPP
