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
#include <cassert>
#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>

#include "vector.hpp"

namespace sequence_algorithms {

// `a < b` is all the default comparison asks of an element type: no ==, no >.
template <class T>
concept less_comparable = requires(const std::remove_reference_t<T>& a,
                                   const std::remove_reference_t<T>& b) {
  { a < b } -> std::convertible_to<bool>;
};

// The default comparison: `a < b` and nothing else. std::ranges::less
// would ask for the whole of std::totally_ordered.
struct less {
  template <class A, class B>
  requires requires(A&& a, B&& b) {
    { std::forward<A>(a) < std::forward<B>(b) } -> std::convertible_to<bool>;
  }
  constexpr decltype(auto) operator()(A&& a, B&& b) const
      noexcept(noexcept(std::forward<A>(a) < std::forward<B>(b))) {
    return std::forward<A>(a) < std::forward<B>(b);
  }
  using is_transparent = void;
};

// What the sorts ask of an iterator, a comparison and a projection: random
// access, elements that can be moved and swapped (std::permutable, spelled
// out for standard libraries that lack it), and a comparison of the
// projected elements.
template <class It, class Comp = less, class Proj = std::identity>
concept sortable_by = std::random_access_iterator<It> && std::indirectly_movable_storable<It, It> &&
    std::indirectly_swappable<It, It> &&
    std::indirect_strict_weak_order<Comp, std::projected<It, Proj>>;

// Iterators that the default form sorts: `<` on the elements.
template <class It>
concept sortable_iterator = sortable_by<It> && less_comparable<std::iter_value_t<It>>;

namespace detail {

// Ranges of at most this many elements are finished by insertion sort.
inline constexpr std::ptrdiff_t insertion_limit = 32;
static_assert(insertion_limit <= vector_insertion_limit, "leaves must fit the vector insertion");

// Above this size the pivot is a median of three medians of three, which
// resists organ-pipe and other patterned inputs better than one median.
inline constexpr std::ptrdiff_t ninther_limit = 128;

// A part smaller than 1/unbalanced_ratio of its range counts as a bad split:
// the next pivot of each part then comes from the deterministic selection.
inline constexpr std::ptrdiff_t unbalanced_ratio = 8;

// From this size on, a range is sampled before it is partitioned, to pick
// the partition that suits it (see presorted).
inline constexpr std::ptrdiff_t sample_limit = 256;
// Triples sampled, and how many of them must be monotone.
inline constexpr int sample_triples = 16;
inline constexpr int sample_monotone = 12;

// The comparison of projected elements, read as a bool here and nowhere else.
template <class Comp, class Proj>
struct projected_less {
  // Held by value, so that a copy in a partition's loop keeps a projection
  // such as a member pointer in a register; mutable, since a comparison may
  // be called only as a non-const lvalue.
  [[no_unique_address]] mutable Comp comp;
  [[no_unique_address]] mutable Proj proj;
  template <class A, class B>
  bool operator()(A&& a, B&& b) const
      noexcept(noexcept(static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<A>(a)),
                                                      std::invoke(proj, std::forward<B>(b)))))) {
    return static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<A>(a)),
                                         std::invoke(proj, std::forward<B>(b))));
  }
};

// Comparisons that order integer keys exactly as `<` does.
template <class Comp, class T>
inline constexpr bool plain_less =
    std::same_as<Comp, less> || std::same_as<Comp, std::less<>> ||
    std::same_as<Comp, std::less<T>> || std::same_as<Comp, std::ranges::less>;

// Ranges that the vector layer may partition and insertion-sort in place of
// the scalar code: contiguous integer keys, unprojected, under `<`. On such
// keys equal values cannot be told apart, so the result is the same.
template <class It, class Lt>
inline constexpr bool vector_path = false;
template <class It, class Comp>
inline constexpr bool vector_path<It, projected_less<Comp, std::identity>> =
    std::contiguous_iterator<It>&& vector_key<std::iter_value_t<It>>&&
        plain_less<Comp, std::iter_value_t<It>>;

// Comparisons that order integer keys exactly as `>` does.
template <class Comp, class T>
inline constexpr bool plain_greater =
    std::same_as<Comp, std::greater<>> || std::same_as<Comp, std::greater<T>> ||
    std::same_as<Comp, std::ranges::greater>;

// Sorts the integer keys [a, a + n) into non-increasing order through the
// vector path: ~ reverses the order of signed and of unsigned integers
// alike, so the keys are complemented, sorted ascending and complemented
// back. Equal keys cannot be told apart, so the result is the scalar sort's.
template <class T, class Sort>
void sort_descending(T* a, std::ptrdiff_t n, Sort ascending) {
  for (std::ptrdiff_t i = 0; i < n; ++i) a[i] = static_cast<T>(~a[i]);
  ascending(a, a + n);
  for (std::ptrdiff_t i = 0; i < n; ++i) a[i] = static_cast<T>(~a[i]);
}

// True when comparing two elements of It by `lt` cannot throw.
template <class It, class Lt>
inline constexpr bool nothrow_less = noexcept(std::declval<const Lt&>()(
    std::declval<std::iter_reference_t<It>>(),
    std::declval<std::iter_reference_t<
        It>>())) && noexcept(std::declval<const Lt&>()(std::declval<std::iter_value_t<It>&>(),
                                                       std::declval<std::iter_value_t<It>&>()));

// Elements whose moves cannot throw: insertion may hold one in a local and
// put it back from a destructor.
template <class It>
inline constexpr bool nothrow_moves = std::is_nothrow_move_constructible_v<std::iter_value_t<It>>&&
    std::is_nothrow_move_assignable_v<std::iter_value_t<It>>;

// Elements that the branch-free partitions may copy aside and compare as
// copies: trivially copied, small, compared without throwing. Where a
// comparison may throw, every partition moves elements by swaps alone, so an
// exception leaves the range a permutation of its elements.
// clang-format off
template <class It, class Lt>
concept branch_free_value =
    nothrow_less<It, Lt> &&
    std::is_trivially_copyable_v<std::iter_value_t<It>> &&
    std::is_copy_constructible_v<std::iter_value_t<It>> &&
    std::is_copy_assignable_v<std::iter_value_t<It>> &&
    sizeof(std::iter_value_t<It>) <= 2 * sizeof(void*) &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&>;
// clang-format on

// ---------------------------------------------------------------- insertion

// Puts the element held in `value` back into *hole when it goes out of
// scope, on the normal path and when a comparison throws alike, so that
// the range never loses it. `hole` is the caller's cursor.
template <class It>
struct held_element {
  std::iter_value_t<It> value;
  const It& hole;
  held_element(It from, const It& cursor) : value(std::ranges::iter_move(from)), hole(cursor) {}
  held_element(const held_element&) = delete;
  held_element& operator=(const held_element&) = delete;
  ~held_element() { *hole = std::move(value); }
};

// Sorts [begin, end) by straight insertion, given [begin, first) sorted.
// Returns false, and stops after the element in hand, once more than
// `budget` elements have moved: the range is then sorted up to that
// element. Stable, and it reads nothing outside the range.
template <bool bounded, class It, class Lt>
bool insert_tail(It begin, It first, It end, Lt& lt, std::iter_difference_t<It> budget) {
  using D = std::iter_difference_t<It>;
  D moved = 0;
  for (It i = first; i != end; ++i) {
    if (!lt(*i, *(i - 1))) continue;
    It j = i;
    if constexpr (nothrow_moves<It>) {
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
    if constexpr (bounded) {
      moved += i - j;
      if (moved > budget) return i + 1 == end;
    }
  }
  return true;
}

// The direction run_end follows.
inline constexpr bool descending = true;

// Returns the end of the non-decreasing (or, if `down`, non-increasing) run
// that starts at begin, begin < end.
template <class It, class Lt>
It run_end(It begin, It end, Lt& lt, bool down = false) {
  const auto out_of_order = [&lt, down](It i) -> int {
    return down ? lt(i[-1], i[0]) : lt(i[0], i[-1]);
  };
  It i = begin + 1;
  if constexpr (branch_free_value<It, Lt>) {
    // Four cheap comparisons a step, with no branch between them.
    while (end - i >= 4 &&
           !(out_of_order(i) | out_of_order(i + 1) | out_of_order(i + 2) | out_of_order(i + 3))) {
      i += 4;
    }
  }
  while (i != end && !out_of_order(i)) ++i;
  return i;
}

// Sorts [begin, end) by straight insertion.
template <class It, class Lt>
void insert_all(It begin, It end, Lt& lt) {
  if (end - begin < 2) return;
  if constexpr (vector_path<It, Lt>) {
    if (end - begin <= vector_insertion_limit && vector_enabled()) {
      vector_insert_sort(std::to_address(begin), end - begin);
      return;
    }
  }
  insert_tail<false>(begin, begin + 1, end, lt, 0);
}

// ---------------------------------------------------------------- pivots

// Orders *a <= *b.
template <class It, class Lt>
void sort2(It a, It b, Lt& lt) {
  if (lt(*b, *a)) std::ranges::iter_swap(a, b);
}

// Orders *a <= *b <= *c.
template <class It, class Lt>
void sort3(It a, It b, It c, Lt& lt) {
  sort2(a, b, lt);
  sort2(b, c, lt);
  sort2(a, b, lt);
}

// Moves a pseudo-median of [begin, end), end - begin > insertion_limit, to
// *begin. Above ninther_limit it is the median of the medians of three
// interleaved triples taken at tenths of the range: tenths, not eighths,
// so that a pattern whose period is a power of two (a sawtooth, say) does
// not put every sample at the same phase of it.
template <class It, class Lt>
void choose_pivot(It begin, It end, Lt& lt) {
  const auto n = end - begin;
  const It mid = begin + n / 2;
  if (n > ninther_limit) {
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
// [mid, end), the first at least a quarter of the range (a sorted range
// rotated, or two sorted ranges laid end to end), moves the element that
// sorting would put in the middle to *begin and returns true; otherwise
// returns false, the range unchanged. The median of two sorted runs takes a
// binary search, and with it the two-cursor partition leaves each part in
// one monotone run.
template <class It, class Lt>
bool choose_pivot_of_runs(It begin, It mid, It end, Lt& lt) {
  using D = std::iter_difference_t<It>;
  const D n = end - begin;
  if (mid - begin < n / 4 || mid == end || run_end(mid, end, lt) != end) return false;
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

// Returns end, with [begin, end) sorted, if the range was non-decreasing or
// non-increasing, or non-decreasing but for a short tail that insertion
// puts in place within a budget of moves linear in the range. Otherwise
// returns the end of the non-decreasing run at begin, with the range a
// permutation of itself. On shuffled data it gives up after a comparison
// or two.
template <class It, class Lt>
It finish_presorted(It begin, It end, Lt& lt) {
  const auto n = end - begin;
  const It i = run_end(begin, end, lt);
  if (i == end) return end;
  if (i == begin + 1) {
    if (run_end(begin, end, lt, descending) != end) return i;
    std::ranges::reverse(begin, end);
    return end;
  }
  // An ascending range with a few elements appended: inserting them costs
  // at most about n moves, what one more partition would cost anyway. If
  // they cost more, the run at begin is known to be one element at least.
  if (end - i > n / unbalanced_ratio) return i;
  return insert_tail<true>(begin, i, end, lt, n) ? end : begin + 1;
}

// ---------------------------------------------------------------- partitions

// Lomuto partition of [first, last) by `goes_left`, branch-free, with a hole
// instead of swaps: the first element is lifted out, leaving a hole; each
// step moves the first right-side element into the hole, the scanned element
// into the first right-side slot, and makes the scanned slot the new hole.
// Which side an element joins is an index increment, not a branch. Returns
// how many went left: they end in [first, first + l), the others after them.
template <class It, class Pred>
std::iter_difference_t<It> partition_branch_free(It first, It last, Pred goes_left) {
  using T = std::iter_value_t<It>;
  using D = std::iter_difference_t<It>;
  const D n = last - first;
  if (n == 0) return 0;
  const T lifted = first[0];
  D hole = 0;
  D left = 0;
  for (D i = 1; i < n; ++i) {
    const T v = first[i];
    first[hole] = first[left];
    first[left] = v;
    hole = i;
    left += goes_left(v) ? 1 : 0;
  }
  first[hole] = first[left];
  first[left] = lifted;
  left += goes_left(lifted) ? 1 : 0;
  return left;
}

// Hoare partition of [first, last) by `goes_left`: two cursors meet in the
// middle and only misplaced pairs are swapped, so the order within each side
// survives where nothing had to move. Its branches follow the data: it is
// fast where the data has runs and slow where it has none. Moves elements by
// swaps alone. Returns how many went left; `swapped` tells whether any moved.
template <class It, class Pred>
std::iter_difference_t<It> partition_two_cursor(It first, It last, Pred goes_left, bool& swapped) {
  const It start = first;
  bool moved = false;  // kept local: a store through `swapped` each step is slower
  for (;;) {
    while (first != last && goes_left(*first)) ++first;
    if (first == last) break;
    do {
      --last;
    } while (first != last && !goes_left(*last));
    if (first == last) break;
    std::ranges::iter_swap(first, last);
    moved = true;
    ++first;
  }
  swapped = moved;
  return first - start;
}

// Elements the fulcrum partition holds aside from each end of its range.
inline constexpr std::ptrdiff_t fulcrum_edge = 32;
// Elements it takes from one end before it looks at the gaps again.
inline constexpr std::ptrdiff_t fulcrum_block = 16;

// Room for one T without constructing one: a trivially copyable element
// type need not be default-constructible.
template <class T>
union slot {
  T value;
  // Not `= default`: that would be deleted for a T whose default constructor
  // is not trivial, and this must construct nothing.
  slot() {}  // NOLINT(modernize-use-equals-default)
};

// Branch-free partition of the n >= 2 * fulcrum_edge values at a by
// `goes_left`; returns how many went left: they end in [a, a + l), the
// others in [a + l, a + n).
//
// Based on Igor van den Hoven's fulcrum partition (from his crumsort, 2022).
// Each value is written to both candidate slots, the next free one on the
// left (a[l]) and the next free one on the right (counting down from the
// end), and the count of left values moves on by the predicate, so the copy
// on the wrong side is overwritten later. There are no loads of the
// destination and no branches on the data. Writing can only overwrite
// values that were read already: the first and last fulcrum_edge values
// are copied aside first, which leaves 2 * fulcrum_edge free slots between
// the two gaps; every step reads one value and fills one slot, so the two
// gaps always sum to 2 * fulcrum_edge, and the next block of fulcrum_block
// is read from the end whose gap is the smaller one, so that the other gap
// holds at least fulcrum_block free slots for it.
template <class T, class Pred>
std::ptrdiff_t partition_fulcrum(T* a, std::ptrdiff_t n, Pred goes_left) {
  constexpr std::ptrdiff_t edge = fulcrum_edge;
  constexpr std::ptrdiff_t block = fulcrum_block;
  static_assert(2 * edge >= 2 * block, "each gap must be able to take a block");
  assert(n >= 2 * edge);
  slot<T> aside[2 * edge];
  for (std::ptrdiff_t i = 0; i < edge; ++i) {
    std::construct_at(&aside[i].value, a[i]);
    std::construct_at(&aside[edge + i].value, a[n - edge + i]);
  }
  T* front = a + edge;         // next unread value from the front
  T* back = a + n - edge - 1;  // next unread value from the back
  T* right = a + n - 1;        // right[l] is the next free slot on the right
  std::ptrdiff_t l = 0;
  const auto place = [&](T v) {
    const std::ptrdiff_t step = goes_left(v) ? 1 : 0;
    a[l] = v;
    right[l] = v;
    l += step;
    --right;
  };
  // The gaps: free slots before the next unread value in front, and after
  // the next unread value at the back.
  const auto left_gap = [&] { return front - (a + l); };
  [[maybe_unused]] const auto right_gap = [&] { return (right + l) - back; };

  for (std::ptrdiff_t blocks = n / block - 2 * edge / block; blocks > 0;) {
    assert(left_gap() >= 0 && right_gap() >= 0 && left_gap() + right_gap() == 2 * edge);
    if (left_gap() <= 2 * edge - block) {
      for (std::ptrdiff_t i = 0; i < block; ++i) place(*front++);
      if (--blocks == 0) break;
    }
    if (left_gap() >= block) {
      for (std::ptrdiff_t i = 0; i < block; ++i) place(*back--);
      --blocks;
    }
  }
  const std::ptrdiff_t rest = n % block;
  if (left_gap() <= 2 * edge - block) {
    for (std::ptrdiff_t i = 0; i < rest; ++i) place(*front++);
  } else {
    for (std::ptrdiff_t i = 0; i < rest; ++i) place(*back--);
  }
  assert(front == back + 1 && left_gap() + right_gap() == 2 * edge);
  // Every value in the range has been read: the aside ones may go anywhere.
  for (const slot<T>& s : aside) place(s.value);
  return l;
}

// True when [begin, end) looks presorted: most of a sample of triples of
// neighbours are monotone, so comparisons against any pivot come in runs
// and the two-cursor partition's branches are predicted. On shuffled data
// a third of the triples are monotone.
template <class It, class Lt>
bool presorted(It begin, It end, Lt& lt) {
  if (end - begin < sample_limit) return false;
  const auto n = end - begin;
  const auto stride = (n - 2) / sample_triples;
  int monotone = 0;
  for (int k = 0; k < sample_triples; ++k) {
    const It p = begin + stride * k;
    const bool up = !lt(p[1], p[0]);
    const bool down = !lt(p[0], p[1]);
    monotone += ((up && !lt(p[2], p[1])) || (down && !lt(p[1], p[2]))) ? 1 : 0;
  }
  return monotone >= sample_monotone;
}

// How [first, last) is partitioned: by the two-cursor partition where the
// data runs in order (or the element type leaves no other choice), by a
// branch-free one elsewhere.
enum class data_shape { shuffled, in_runs };

// Partitions [first, last) by `goes_left`; returns how many went left: they
// end in [first, first + l), the others after them. `untouched` tells
// whether the range was already partitioned, which only the two-cursor
// partition can see.
template <class It, class Lt, class Pred>
std::iter_difference_t<It> split(It first, It last, Pred goes_left, data_shape shape,
                                 bool& untouched) {
  bool swapped = true;
  std::iter_difference_t<It> l = 0;
  if constexpr (branch_free_value<It, Lt>) {
    if (shape == data_shape::in_runs) {
      l = partition_two_cursor(first, last, goes_left, swapped);
    } else if constexpr (std::contiguous_iterator<It>) {
      if (last - first >= 2 * fulcrum_edge) {
        l = partition_fulcrum(std::to_address(first), last - first, goes_left);
      } else {
        l = partition_branch_free(first, last, goes_left);
      }
    } else {
      l = partition_branch_free(first, last, goes_left);
    }
  } else {
    l = partition_two_cursor(first, last, goes_left, swapped);
  }
  untouched = !swapped;
  return l;
}

// Where partition_right put the pivot, and whether nothing else moved.
template <class It>
struct split_point {
  It pivot;
  bool untouched;
};

// Partitions [begin, end) around the pivot at *begin and returns its final
// place s: [begin, s) < *s, and no element of (s, end) is less than *s.
// The pivot stays put while (begin, end) moves, so the comparisons may read
// it in place; the fast paths compare against a copy.
template <class It, class Lt>
split_point<It> partition_right(It begin, It end, Lt& lt, data_shape shape) {
  using T = std::iter_value_t<It>;
  std::iter_difference_t<It> l = 0;
  bool untouched = false;
  if constexpr (vector_path<It, Lt>) {
    if (vector_enabled()) {
      if (shape == data_shape::shuffled) {
        l = vector_partition(std::to_address(begin + 1), end - (begin + 1), *begin, false);
      } else {
        bool swapped = false;
        l = vector_partition_runs(std::to_address(begin + 1), end - (begin + 1), *begin, false,
                                  swapped);
        untouched = !swapped;
      }
      const It s = begin + l;
      std::ranges::iter_swap(begin, s);
      return {s, untouched};
    }
  }
  if constexpr (branch_free_value<It, Lt>) {
    const T pivot = *begin;
    l = split<It, Lt>(
        begin + 1, end, [lt, pivot](const T& v) { return lt(v, pivot); }, shape, untouched);
  } else {
    l = split<It, Lt>(
        begin + 1, end, [&lt, begin](auto&& v) { return lt(v, *begin); }, shape, untouched);
  }
  const It s = begin + l;
  std::ranges::iter_swap(begin, s);
  return {s, untouched};
}

// For a pivot at *begin that no element of [begin, end) is less than:
// gathers the elements equal to it at the front and returns the first
// element after them; every later element is greater than the pivot.
template <class It, class Lt>
It partition_left(It begin, It end, Lt& lt, data_shape shape) {
  using T = std::iter_value_t<It>;
  bool untouched = false;
  if constexpr (vector_path<It, Lt>) {
    if (vector_enabled()) {
      T* const first = std::to_address(begin + 1);
      if (shape == data_shape::shuffled) {
        return begin + 1 + vector_partition(first, end - (begin + 1), *begin, true);
      }
      return begin + 1 + vector_partition_runs(first, end - (begin + 1), *begin, true, untouched);
    }
  }
  if constexpr (branch_free_value<It, Lt>) {
    const T pivot = *begin;
    return begin + 1 +
           split<It, Lt>(
               begin + 1, end, [lt, pivot](const T& v) { return !lt(pivot, v); }, shape, untouched);
  } else {
    return begin + 1 +
           split<It, Lt>(
               begin + 1, end, [&lt, begin](auto&& v) { return !lt(*begin, v); }, shape, untouched);
  }
}

// ---------------------------------------------------------------- selection

// Group size of the median of medians: the median of each group of five is
// found with at most seven comparisons.
inline constexpr std::ptrdiff_t group = 5;

template <class It, class Lt>
void select_nth(It begin, It nth, It end, Lt& lt);

// Moves to *begin an element of [begin, end), end - begin > insertion_limit,
// with at least 3/10 of the range (less a few elements) on each side of it
// in order: the median of the medians of groups of five. Each group's median
// is swapped to the front, behind the groups already done, then the median
// of those medians is selected exactly.
template <class It, class Lt>
void choose_pivot_by_selection(It begin, It end, Lt& lt) {
  const auto groups = (end - begin) / group;
  for (std::iter_difference_t<It> g = 0; g < groups; ++g) {
    const It q = begin + group * g;
    insert_all(q, q + group, lt);
    std::ranges::iter_swap(begin + g, q + group / 2);
  }
  select_nth(begin, begin + groups / 2, begin + groups, lt);
  std::ranges::iter_swap(begin, begin + groups / 2);
}

// Rearranges [begin, end) so that *nth is the element that sorting would put
// there, nothing after it less than it and nothing before it greater, in
// linear time on every input: each step's pivot is a median of medians, and
// elements equal to an earlier pivot are gathered in one pass.
template <class It, class Lt>
void select_nth(It begin, It nth, It end, Lt& lt) {
  bool leftmost = true;
  for (;;) {
    if (end - begin <= insertion_limit) {
      insert_all(begin, end, lt);
      return;
    }
    choose_pivot_by_selection(begin, end, lt);
    if (!leftmost && !lt(*(begin - 1), *begin)) {
      begin = partition_left(begin, end, lt, data_shape::shuffled);
      if (nth < begin) return;
      continue;
    }
    const It s = partition_right(begin, end, lt, data_shape::shuffled).pivot;
    if (nth == s) return;
    if (nth < s) {
      end = s;
    } else {
      begin = s + 1;
      leftmost = false;
    }
  }
}

// ---------------------------------------------------------------- the sort

#ifdef SEQUENCE_ALGORITHMS_SORT_DEPTH
// For the tests' instrumented build: the frames of sort_range now open, and
// the most that were open at once since the tests last reset it.
struct sort_depth {
  static inline int open = 0;
  static inline int deepest = 0;
  sort_depth() { deepest = std::max(deepest, ++open); }
  sort_depth(const sort_depth&) = delete;
  sort_depth& operator=(const sort_depth&) = delete;
  ~sort_depth() { --open; }
};
#endif

// Elements that a bounded insertion pass after an untouched partition may
// move before it gives up: enough to finish a part with a few strays.
inline constexpr std::ptrdiff_t partial_insertion_budget = 8;

// What sort_range knows of a range from the partition that made it.
struct range_state {
  bool leftmost;         // else *(begin - 1) is a pivot no element is less than
  bool after_bad_split;  // the range is a part of a badly unbalanced split
  bool may_run;          // the range came from data that ran in order
};

// Sorts [begin, end) as `state` describes it.
//
// It recurses into the shorter part and loops on the longer one, so each
// frame holds at most half its caller's range and the depth stays below
// log2(n) whatever the splits. A bad split costs a partition of the range;
// the next one, by a pivot from the selection, shrinks it by a fixed
// fraction, so on every input the sort makes O(n log n) comparisons.
//
// Data that runs in order is partitioned by the two-cursor partition, which
// keeps the runs; once a range looks shuffled, its parts are not sampled
// again, since a branch-free partition leaves no runs behind.
template <class It, class Lt>
void sort_range(It begin, It end, Lt& lt, range_state state) {
  using D = std::iter_difference_t<It>;
#ifdef SEQUENCE_ALGORITHMS_SORT_DEPTH
  const sort_depth frame;
#endif
  for (;;) {
    const D n = end - begin;
    if (n <= insertion_limit) {
      insert_all(begin, end, lt);
      return;
    }
    const It run = finish_presorted(begin, end, lt);
    if (run == end) return;
    state.may_run = state.may_run && presorted(begin, end, lt);
    const data_shape shape = state.may_run ? data_shape::in_runs : data_shape::shuffled;
    if (shape == data_shape::shuffled || !choose_pivot_of_runs(begin, run, end, lt)) {
      choose_pivot(begin, end, lt);
    }

    // The pivot equals the former pivot before the range: all its equals
    // are done once gathered, and only the greater ones remain. This keeps
    // many equal keys linear instead of quadratic.
    if (!state.leftmost && !lt(*(begin - 1), *begin)) {
      begin = partition_left(begin, end, lt, shape);
      state.after_bad_split = false;
      continue;
    }
    if (state.after_bad_split) choose_pivot_by_selection(begin, end, lt);

    const auto [s, untouched] = partition_right(begin, end, lt, shape);
    state.after_bad_split = std::min(s - begin, end - (s + 1)) < n / unbalanced_ratio;
    // Nothing moved: the parts may be sorted already, or nearly so.
    if (untouched && !state.after_bad_split &&
        insert_tail<true>(begin, begin + 1, s, lt, partial_insertion_budget) &&
        insert_tail<true>(s + 1, s + 2, end, lt, partial_insertion_budget)) {
      return;
    }
    if (s - begin < end - (s + 1)) {
      sort_range(begin, s, lt, state);
      begin = s + 1;
      state.leftmost = false;
    } else {
      sort_range(s + 1, end, lt, {false, state.after_bad_split, state.may_run});
      end = s;
    }
  }
}

// The end iterator of a range object, for a range whose sentinel may differ.
template <class R>
auto last_of(R&& r) {
  return std::ranges::next(std::ranges::begin(r), std::ranges::end(r));
}

}  // namespace detail

// Sorts [begin, end) into non-decreasing order of proj(element) under comp,
// by straight insertion: stable, one comparison per element on ascending
// input, and it reads nothing outside the range. If a comparison throws, the
// range holds the elements it held before, in some order.
template <std::random_access_iterator It, class Comp = less, class Proj = std::identity>
requires sortable_by<It, Comp, Proj>
void insert_sort(It begin, It end, Comp comp = {}, Proj proj = {}) {
  if (!(begin < end)) return;
  detail::projected_less<Comp, Proj> lt{std::move(comp), std::move(proj)};
  detail::insert_all(begin, end, lt);
}

// insert_sort over a range object; returns its end.
template <std::ranges::random_access_range R, class Comp = less, class Proj = std::identity>
requires sortable_by<std::ranges::iterator_t<R>, Comp, Proj> std::ranges::borrowed_iterator_t<R>
insert_sort(R&& r, Comp comp = {}, Proj proj = {}) {
  auto last = detail::last_of(r);
  insert_sort(std::ranges::begin(r), last, std::move(comp), std::move(proj));
  return last;
}

// Sorts [begin, end) into non-decreasing order of proj(element) under comp,
// in place and not stably, in O(n log n) comparisons on every input. Ranges
// of at most 32 elements go to insert_sort; longer ones are partitioned. If
// a comparison throws, the range holds the elements it held before.
template <std::random_access_iterator It, class Comp = less, class Proj = std::identity>
requires sortable_by<It, Comp, Proj>
void isort(It begin, It end, Comp comp = {}, Proj proj = {}) {
  if (end - begin < 2) return;
  using T = std::iter_value_t<It>;
  if constexpr (std::contiguous_iterator<It> && detail::vector_key<T> &&
                std::same_as<Proj, std::identity> && detail::plain_greater<Comp, T>) {
    if (detail::vector_enabled()) {
      detail::sort_descending(std::to_address(begin), end - begin,
                              [](T* first, T* last) { isort(first, last); });
      return;
    }
  }
  detail::projected_less<Comp, Proj> lt{std::move(comp), std::move(proj)};
  detail::sort_range(begin, end, lt, {true, false, true});
}

// isort over a range object; returns its end.
template <std::ranges::random_access_range R, class Comp = less, class Proj = std::identity>
requires sortable_by<std::ranges::iterator_t<R>, Comp, Proj> std::ranges::borrowed_iterator_t<R>
isort(R&& r, Comp comp = {}, Proj proj = {}) {
  auto last = detail::last_of(r);
  isort(std::ranges::begin(r), last, std::move(comp), std::move(proj));
  return last;
}

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_SORT_HPP
