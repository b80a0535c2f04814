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
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>

#include "vector.hpp"

namespace sequence_algorithms {

// `a < b` is all the default comparison asks of an element type: no ==, no
// >. Named for what a type lacks when a compiler reports that it fails.
template <class T>
concept has_operator_less = requires(const std::remove_reference_t<T>& a,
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
// The default comparison is checked for `<` first, so that the error for a
// type without it names the missing operator.
// clang-format off
template <class It, class Comp = less, class Proj = std::identity>
concept sortable_by =
    std::random_access_iterator<It> &&
    std::indirectly_movable_storable<It, It> &&
    std::indirectly_swappable<It, It> &&
    (!std::same_as<Comp, less> || has_operator_less<std::indirect_result_t<Proj&, It>>) &&
    std::indirect_strict_weak_order<Comp, std::projected<It, Proj>>;
// clang-format on

namespace detail {

// Above this size the pivot is a median of three medians of three, which
// resists organ-pipe and other patterned inputs better than one median.
inline constexpr std::ptrdiff_t ninther_limit = 128;

// From this size on, the pivot of a range that looks shuffled is the median
// of a sample of about sqrt(n) of its elements: the nearer the pivot to the
// true median, the fewer levels every element pays a partition for, and
// sorting the sample costs little beside one partition of the range.
inline constexpr std::ptrdiff_t sampled_pivot_limit = 2048;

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
  constexpr bool operator()(A&& a, B&& b) const
      noexcept(noexcept(static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<A>(a)),
                                                      std::invoke(proj, std::forward<B>(b)))))) {
    return static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<A>(a)),
                                         std::invoke(proj, std::forward<B>(b))));
  }
};

// The key that proj gives a T, as a value.
template <class Proj, class T>
using key_of = std::remove_cvref_t<std::invoke_result_t<Proj&, const T&>>;

// Keys that a partition may project from its pivot once and hold by value.
// Through a member pointer, an offset known only at run time, the pivot's
// key would otherwise be read back from memory at every comparison.
// clang-format off
template <class Lt, class T>
inline constexpr bool held_key = false;
template <class Comp, class Proj, class T>
  requires(!std::same_as<Proj, std::identity>)
inline constexpr bool held_key<projected_less<Comp, Proj>, T> =
    std::is_trivially_copyable_v<key_of<Proj, T>> &&
    std::is_copy_constructible_v<key_of<Proj, T>> &&
    sizeof(key_of<Proj, T>) <= 2 * sizeof(void*);
// clang-format on

// A predicate that tells whether an element goes left of the pivot, a copy
// of a small trivially copied element: v < pivot, or !(pivot < v) if
// `equal_left`.
template <bool equal_left, class Lt, class T>
constexpr auto goes_left_of(const Lt& lt, const T& pivot) {
  if constexpr (held_key<Lt, T>) {
    return [comp = lt.comp, proj = lt.proj,
            key = key_of<decltype(lt.proj), T>(std::invoke(lt.proj, pivot))](const T& v) mutable {
      if constexpr (equal_left) {
        return !static_cast<bool>(std::invoke(comp, key, std::invoke(proj, v)));
      } else {
        return static_cast<bool>(std::invoke(comp, std::invoke(proj, v), key));
      }
    };
  } else {
    return [lt, pivot](const T& v) { return equal_left ? !lt(pivot, v) : lt(v, pivot); };
  }
}

// Comparisons that order integer keys exactly as `<` does.
template <class Comp, class T>
inline constexpr bool plain_less =
    std::same_as<Comp, less> || std::same_as<Comp, std::less<>> ||
    std::same_as<Comp, std::less<T>> || std::same_as<Comp, std::ranges::less>;

// Iterators over plain integer keys in contiguous memory: no proxy, no
// volatile, so that std::to_address gives the T* that the vector layer takes.
// clang-format off
template <class It>
concept vector_keys =
    std::contiguous_iterator<It> &&
    vector_key<std::iter_value_t<It>> &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&>;
// clang-format on

// Ranges that kernel set K may partition and insertion-sort in place of the
// scalar code: contiguous integer keys that K takes, unprojected, under `<`.
// On such keys equal values cannot be told apart, so the result is the same.
// clang-format off
template <class K, class It, class Lt>
inline constexpr bool vector_path = false;
template <class K, class It, class Comp>
inline constexpr bool vector_path<K, It, projected_less<Comp, std::identity>> =
    vector_keys<It> &&
    plain_less<Comp, std::iter_value_t<It>> &&
    K::template takes<std::iter_value_t<It>>;
// clang-format on

// Comparisons that order integer keys exactly as `>` does.
template <class Comp, class T>
inline constexpr bool plain_greater =
    std::same_as<Comp, std::greater<>> || std::same_as<Comp, std::greater<T>> ||
    std::same_as<Comp, std::ranges::greater>;

// Complements the integer keys [a, a + n): ~ reverses the order of signed
// and of unsigned integers alike, so keys sorted ascending between two
// complements end non-increasing. Equal keys cannot be told apart, so the
// result is the scalar sort's under `>`.
template <class T>
constexpr void complement(T* a, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) a[i] = static_cast<T>(~a[i]);
}

// IEEE 754 binary32 and binary64 keys, and the unsigned integers of their
// width.
// clang-format off
template <class T>
concept float_key =
    (std::same_as<T, float> || std::same_as<T, double>) &&
    std::numeric_limits<T>::is_iec559 &&
    (sizeof(T) == 4 || sizeof(T) == 8);
// clang-format on
template <class T>
using float_bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;

// The order-preserving map of a float's bits onto an unsigned integer, and
// back. Flipping every bit of a negative number and the sign bit of a
// positive one orders the bits as the values, -0.0 just below +0.0, with
// the NaNs at both ends: negative NaNs below -infinity and positive ones
// above +infinity. Subtracting the image of -infinity then rotates the
// negative NaNs to the top: the numbers are [0, top], all NaNs above them.
// Under `>` the numbers alone are turned around, [0, top] onto [top, 0],
// so that the NaNs stay after them.
template <class U>
struct ordered_bits {
  static constexpr U sign = U{1} << (8 * sizeof(U) - 1);
  static constexpr int fraction_bits = sizeof(U) == 4 ? 23 : 52;
  static constexpr U below_numbers = (U{1} << fraction_bits) - 1;  // -infinity, mapped
  static constexpr U infinity = ~below_numbers & ~sign;            // +infinity's bits
  static constexpr U top = (infinity | sign) - below_numbers;      // +infinity, mapped

  template <bool down>
  static U to(U bits) {
    const auto negative = static_cast<U>(U{0} - (bits >> (8 * sizeof(U) - 1)));
    U key = static_cast<U>(static_cast<U>(bits ^ (negative | sign)) - below_numbers);
    if constexpr (down) key = key <= top ? static_cast<U>(top - key) : key;
    return key;
  }
  template <bool down>
  static U from(U key) {
    if constexpr (down) key = key <= top ? static_cast<U>(top - key) : key;
    key = static_cast<U>(key + below_numbers);
    const auto positive = static_cast<U>((key >> (8 * sizeof(U) - 1)) - 1U);
    return static_cast<U>(key ^ (positive | sign));
  }
};

// Replaces the floats [a, a + n) by their keys under ordered_bits, in the
// same storage, and returns the keys. memmove onto itself keeps the bytes
// and begins the lifetime of unsigned integers there, whose value the
// bytes are (compilers emit no copy for it).
template <bool down, class T>
float_bits<T>* to_ordered_bits(T* a, std::ptrdiff_t n) {
  using U = float_bits<T>;
  auto* const keys = static_cast<U*>(std::memmove(a, a, static_cast<std::size_t>(n) * sizeof(T)));
  for (std::ptrdiff_t i = 0; i < n; ++i) keys[i] = ordered_bits<U>::template to<down>(keys[i]);
  return keys;
}

// The inverse: the keys [keys, keys + n) back to the floats they stand for.
template <bool down, class U>
void from_ordered_bits(U* keys, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) keys[i] = ordered_bits<U>::template from<down>(keys[i]);
  std::memmove(keys, keys, static_cast<std::size_t>(n) * sizeof(U));
}

// The forms isort hands to a kernel set as plain keys: contiguous integer
// or floating-point keys, unprojected, under `<` or `>`.
// clang-format off
template <class It, class Comp, class Proj>
concept kernel_form =
    std::contiguous_iterator<It> &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&> &&
    (vector_key<std::iter_value_t<It>> || float_key<std::iter_value_t<It>>) &&
    std::same_as<Proj, std::identity> &&
    (plain_less<Comp, std::iter_value_t<It>> || plain_greater<Comp, std::iter_value_t<It>>);
// clang-format on

// Elements whose moves cannot throw: a value held in a local can be put back
// from a destructor, so insertion and the block partition move elements
// through a hole.
// clang-format off
template <class It>
inline constexpr bool nothrow_moves =
    std::is_nothrow_move_constructible_v<std::iter_value_t<It>> &&
    std::is_nothrow_move_assignable_v<std::iter_value_t<It>>;
// clang-format on

// Elements that the branch-free partitions may copy aside and compare as
// copies: trivially copied and small. A comparison that throws loses none of
// them: the partitions keep every value they hold aside in a guard that
// writes it back into the range's free slots.
// clang-format off
template <class It>
concept branch_free_value =
    std::is_trivially_copyable_v<std::iter_value_t<It>> &&
    std::is_copy_constructible_v<std::iter_value_t<It>> &&
    std::is_copy_assignable_v<std::iter_value_t<It>> &&
    sizeof(std::iter_value_t<It>) <= 2 * sizeof(void*) &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&>;
// clang-format on

// ---------------------------------------------------------------- insertion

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
    if constexpr (with_budget) {
      shifted += i - j;
      if (shifted > budget) return i + 1 == end;
    }
  }
  return true;
}

// run_end's argument for a non-increasing run.
inline constexpr bool descending_run = true;

// Returns the end of the non-decreasing (or, if `down`, non-increasing) run
// that starts at begin, begin < end.
template <class It, class Lt>
constexpr It run_end(It begin, It end, Lt& lt, bool down = false) {
  const auto out_of_order = [&lt, down](It i) -> int {
    return down ? lt(i[-1], i[0]) : lt(i[0], i[-1]);
  };
  It i = begin + 1;
  if constexpr (branch_free_value<It>) {
    // Four comparisons a step, with no branch between them, once the first
    // pair shows a run: shuffled data stops after one.
    if (i == end || out_of_order(i)) return i;
    ++i;
    while (end - i >= 4 &&
           !(out_of_order(i) | out_of_order(i + 1) | out_of_order(i + 2) | out_of_order(i + 3))) {
      i += 4;
    }
  }
  while (i != end && !out_of_order(i)) ++i;
  return i;
}

// Sorts [begin, end) by straight insertion.
template <class K, class It, class Lt>
constexpr void insert_all(It begin, It end, Lt& lt) {
  if (end - begin < 2) return;
  if constexpr (vector_path<K, It, Lt>) {
    if (end - begin <= insertion_limit && !std::is_constant_evaluated()) {
      K::insert_sort(std::to_address(begin), end - begin);
      return;
    }
  }
  insert_tail<false>(begin, begin + 1, end, lt, 0);
}

// ---------------------------------------------------------------- pivots

// Orders *a <= *b. Small trivially copied values are both written back,
// each chosen by the comparison without a branch: on shuffled data the
// branch would be mispredicted half the time, in every pivot choice.
template <class It, class Lt>
constexpr void sort2(It a, It b, Lt& lt) {
  if constexpr (branch_free_value<It> && sizeof(std::iter_value_t<It>) <= sizeof(void*)) {
    const std::iter_value_t<It> x = *a;
    const std::iter_value_t<It> y = *b;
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
// *begin. Above ninther_limit it is the median of the medians of three
// interleaved triples taken at tenths of the range: tenths, not eighths,
// so that a pattern whose period is a power of two (a sawtooth, say) does
// not put every sample at the same phase of it.
template <class It, class Lt>
constexpr void choose_pivot(It begin, It end, Lt& lt) {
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
constexpr bool choose_pivot_of_runs(It begin, It mid, It end, Lt& lt) {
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

// Returns end, with [begin, end) sorted, if the range was non-decreasing or
// non-increasing, or non-decreasing but for a short tail or a short head
// (a range rotated by a little), which insertion puts in place within a
// budget of moves linear in the range. Otherwise returns the end of the
// non-decreasing run at begin, with the range a permutation of itself. On
// shuffled data it gives up after a few comparisons.
template <class It, class Lt>
constexpr It finish_presorted(It begin, It end, Lt& lt) {
  const auto n = end - begin;
  const auto few = n / unbalanced_ratio;
  const It i = run_end(begin, end, lt);
  if (i == end) return end;
  if (i == begin + 1 && run_end(begin, end, lt, descending_run) == end) {
    std::ranges::reverse(begin, end);
    return end;
  }
  // An ascending range with a few elements appended: inserting them costs
  // at most about n moves, what one more partition would cost anyway. If
  // they cost more, the run at begin is known to be one element at least.
  if (end - i <= few) return insert_tail<true>(begin, i, end, lt, n) ? end : begin + 1;
  // A few elements before an ascending run that reaches the end: the same
  // insertion, on the range read backwards under the flipped comparison.
  const std::reverse_iterator<It> last(end);
  const std::reverse_iterator<It> first(begin);
  const flipped<Lt> down{lt};
  const auto run_back = run_end(last, first, down);
  if (run_back.base() - begin > few) return i;
  return insert_tail<true>(last, run_back, first, down, n) ? end : begin + 1;
}

// ---------------------------------------------------------------- partitions

// Lomuto partition of [first, last) by `goes_left`, branch-free, with a hole
// instead of swaps: the first element is lifted out, leaving a hole; each
// step moves the first right-side element into the hole, the scanned element
// into the first right-side slot, and makes the scanned slot the new hole.
// Which side an element joins is an index increment, not a branch. Returns
// how many went left: they end in [first, first + l), the others after them.
// The lifted element is held in a held_element, so a comparison that throws
// leaves the range a permutation of itself.
template <class It, class Pred>
constexpr std::iter_difference_t<It> partition_branch_free(It first, It last, Pred goes_left) {
  using T = std::iter_value_t<It>;
  using D = std::iter_difference_t<It>;
  const D n = last - first;
  if (n == 0) return 0;
  It hole = first;
  D left = 0;
  {
    const held_element<It> lifted(first, hole);
    for (D i = 1; i < n; ++i) {
      const T v = first[i];
      *hole = first[left];
      first[left] = v;
      hole = first + i;
      // Compared where it stands, not as the copy in hand: see partition_fulcrum.
      left += goes_left(first[i]) ? 1 : 0;
    }
    *hole = first[left];
    hole = first + left;
  }
  // The lifted element is back, at first[left].
  left += goes_left(first[left]) ? 1 : 0;
  return left;
}

// Hoare partition of [first, last) by `goes_left`: two cursors meet in the
// middle and only misplaced pairs are swapped, so the order within each side
// survives where nothing had to move. Its branches follow the data: it is
// fast where the data has runs and slow where it has none. Moves elements by
// swaps alone. Returns how many went left, and whether any element moved.
template <class It, class Pred>
constexpr partitioned<std::iter_difference_t<It>> partition_two_cursor(It first, It last,
                                                                       Pred goes_left) {
  const It start = first;
  bool moved = false;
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
  return {.left = first - start, .moved = moved};
}

// Elements the block partition compares before it moves any: below 256, so
// that an offset fits in an unsigned char.
inline constexpr int partition_block = 64;

// Block partition of [first, last) by `goes_left` (Edelkamp and Weiß,
// "BlockQuicksort", 2016, in the form pdqsort gives it): a block of elements
// from each end is compared first, the offsets of the misplaced ones stored
// without a branch, and then the misplaced pairs are exchanged along one
// cycle through a hole. A comparison's result is never a branch, and no
// element moves while a comparison runs, so a comparison that throws leaves
// the range a permutation of itself. The moves must not throw. Returns how
// many went left.
template <class It, class Pred>
constexpr std::iter_difference_t<It> partition_blocks(It first, It last, Pred goes_left) {
  using D = std::iter_difference_t<It>;
  constexpr int block = partition_block;
  unsigned char misplaced_left[block];   // offsets from l of elements that go right
  unsigned char misplaced_right[block];  // offsets back from r of elements that go left
  It l = first;                          // [first, l) go left
  It r = last;                           // [r, last) go right
  int left_count = 0;                    // misplaced_left[left_start, + left_count) are pending
  int left_start = 0;
  int right_count = 0;
  int right_start = 0;
  const auto compare_left = [&](int size) {
    left_start = 0;
    for (int i = 0; i < size; ++i) {
      misplaced_left[left_count] = static_cast<unsigned char>(i);
      left_count += goes_left(l[i]) ? 0 : 1;
    }
  };
  const auto compare_right = [&](int size) {
    right_start = 0;
    for (int i = 0; i < size; ++i) {
      misplaced_right[right_count] = static_cast<unsigned char>(i);
      right_count += goes_left(*(r - 1 - i)) ? 1 : 0;
    }
  };
  // Exchanges as many pending pairs as both sides have, along one cycle:
  // the hole travels l[a0] <- r[b0] <- l[a1] <- r[b1] ... and the first
  // element closes it.
  const auto exchange = [&] {
    const int m = std::min(left_count, right_count);
    if (m == 0) return;
    const unsigned char* a = misplaced_left + left_start;
    const unsigned char* b = misplaced_right + right_start;
    std::iter_value_t<It> held = std::ranges::iter_move(l + a[0]);
    l[a[0]] = std::ranges::iter_move(r - 1 - b[0]);
    for (int k = 1; k < m; ++k) {
      *(r - 1 - b[k - 1]) = std::ranges::iter_move(l + a[k]);
      l[a[k]] = std::ranges::iter_move(r - 1 - b[k]);
    }
    *(r - 1 - b[m - 1]) = std::move(held);
    left_count -= m;
    right_count -= m;
    left_start += m;
    right_start += m;
  };
  // The blocks at l and at r - block stay apart while more than two blocks
  // are unread.
  while (r - l > 2 * D{block}) {
    if (left_count == 0) compare_left(block);
    if (right_count == 0) compare_right(block);
    exchange();
    if (left_count == 0) l += block;
    if (right_count == 0) r -= block;
  }
  // The last two blocks tile [l, r): a side with pending elements keeps its
  // whole block, and the other takes the rest.
  const auto unread = static_cast<int>(r - l);
  int left_size = unread / 2;
  if (left_count > 0) left_size = block;
  if (right_count > 0) left_size = unread - block;
  const int right_size = unread - left_size;
  if (left_count == 0) compare_left(left_size);
  if (right_count == 0) compare_right(right_size);
  exchange();
  // At most one side still has misplaced elements: they go to its inner
  // end, the innermost first, so that each lands on a placed element or on
  // itself.
  It boundary = l + left_size;
  while (left_count > 0) {
    --left_count;
    std::ranges::iter_swap(l + misplaced_left[left_start + left_count], --boundary);
  }
  while (right_count > 0) {
    --right_count;
    std::ranges::iter_swap(r - 1 - misplaced_right[right_start + right_count], boundary++);
  }
  return boundary - first;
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
  constexpr slot() {}  // NOLINT(modernize-use-equals-default)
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
//
// A value is written before it is compared. If the comparison throws, the
// value stands at a[l], and the free slots, [a + l + 1, front) and
// (back, right + l], are exactly as many as the values still aside: the
// guard writes those back, so the range is a permutation of itself.
template <class T, class Pred>
constexpr std::ptrdiff_t partition_fulcrum(T* a, std::ptrdiff_t n, Pred goes_left) {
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
  std::ptrdiff_t placed_aside = 0;  // aside values back in the range
  // Writes the values still aside into the free slots, after a throw; on
  // the normal path every one is back already and it writes nothing.
  const auto restore = [&] {
    T* to = a + l + 1;
    for (std::ptrdiff_t i = placed_aside; i < 2 * edge; ++i) {
      if (to == front) to = back + 1;
      *to++ = aside[i].value;
    }
  };
  const scope_exit<decltype(restore)> guard{restore};
  // The value is compared where it was read, which neither store changes:
  // a projection through a member pointer, an offset known only at run
  // time, could not read it from the registers that hold the copy.
  const auto place = [&](const T& from) {
    const T v = from;
    a[l] = v;
    right[l] = v;
    const std::ptrdiff_t step = goes_left(from) ? 1 : 0;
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
  while (placed_aside < 2 * edge) {
    ++placed_aside;
    place(aside[placed_aside - 1].value);
  }
  return l;
}

// True when [begin, end) looks presorted: most of a sample of triples of
// neighbours are monotone, so comparisons against any pivot come in runs
// and the two-cursor partition's branches are predicted. On shuffled data
// a third of the triples are monotone.
template <class It, class Lt>
constexpr bool presorted(It begin, It end, Lt& lt) {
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
// data runs in order, by a branch-free or block partition elsewhere.
enum class data_shape { shuffled, in_runs };

// Partitions [first, last) by `goes_left` with the partition that suits the
// element type and the data; returns how many went left: they end in
// [first, first + l), the others after them, and `moved`, false if the
// range was already partitioned, which only the two-cursor partition can
// see. Trivially copied values of at most a word are copied through a hole
// or both ways (fulcrum); for larger ones, whose copies cost more than the
// offsets, and for other values whose moves cannot throw, blocks; the rest
// go by swaps.
template <class It, class Pred>
constexpr partitioned<std::iter_difference_t<It>> choose_and_partition(It first, It last,
                                                                       Pred goes_left,
                                                                       data_shape shape) {
  if (shape == data_shape::shuffled) {
    if constexpr (branch_free_value<It> && sizeof(std::iter_value_t<It>) <= sizeof(void*)) {
      if constexpr (std::contiguous_iterator<It>) {
        if (last - first >= 2 * fulcrum_edge) {
          return {.left = partition_fulcrum(std::to_address(first), last - first, goes_left),
                  .moved = true};
        }
      }
      return {.left = partition_branch_free(first, last, goes_left), .moved = true};
    } else if constexpr (nothrow_moves<It>) {
      return {.left = partition_blocks(first, last, goes_left), .moved = true};
    }
  }
  return partition_two_cursor(first, last, goes_left);
}

// Partitions the keys [first, first + n) by kernel set K as
// choose_and_partition does, the keys that run in order by the two-cursor
// partition.
template <class K, class T>
partitioned<std::ptrdiff_t> partition_by_kernels(T* first, std::ptrdiff_t n, T pivot,
                                                 bool equal_left, data_shape shape) {
  if (shape == data_shape::shuffled) {
    return {.left = K::partition(first, n, pivot, equal_left), .moved = true};
  }
  partitioned<std::ptrdiff_t> result{.left = 0, .moved = false};
  result.left = K::partition_runs(first, n, pivot, equal_left, result.moved);
  return result;
}

// The scalar code as kernels, for a machine whose best set does not take T.
template <bool equal_left, class T>
std::ptrdiff_t scalar_partition(T* a, std::ptrdiff_t n, T pivot) {
  return choose_and_partition(
             a, a + n, goes_left_of<equal_left>(projected_less<less, std::identity>{}, pivot),
             data_shape::shuffled)
      .left;
}
template <bool equal_left, class T>
partitioned<std::ptrdiff_t> scalar_partition_runs(T* a, std::ptrdiff_t n, T pivot) {
  return partition_two_cursor(
      a, a + n, goes_left_of<equal_left>(projected_less<less, std::identity>{}, pivot));
}
template <class T>
void scalar_insert_sort(T* a, std::ptrdiff_t n) {
  projected_less<less, std::identity> lt{};
  if (n >= 2) insert_tail<false>(a, a + 1, a + n, lt, 0);
}
template <class T>
inline constexpr kernel_table<T> scalar_table = {
    .partition = {&scalar_partition<false, T>, &scalar_partition<true, T>},
    .partition_runs = {&scalar_partition_runs<false, T>, &scalar_partition_runs<true, T>},
    .insert_sort = &scalar_insert_sort<T>};

// True if any kernel set of the list takes T.
template <class T, class... Sets>
constexpr bool any_takes(kernel_list<Sets...> /*sets*/) {
  return (Sets::template takes<T> || ...);
}

// The table of the best kernel set this machine runs, for T keys.
template <class T>
kernel_table<T> best_table() {
  return with_best_kernels([](auto set) {
    if constexpr (decltype(set)::template takes<T>) {
      return decltype(set)::template table<T>;
    } else {
      return scalar_table<T>;
    }
  });
}

// The table of the best kernel set for T keys, empty until the first sort
// of T keys fills it in best_kernels::prepare.
template <class T>
inline constinit kernel_table<T> best_kernel_table{};

// The best kernel set this machine runs, looked up once per key type, at the
// first sort of that type: what the public sorts use. Every sort of T keys
// calls prepare<T>() before its first kernel; the table is written under
// the guard of prepare's static, so a thread that has passed that guard
// reads it without one, and each kernel costs one indirect call.
struct best_kernels {
  static constexpr const char* name = "best";
  static bool supported() { return true; }
  template <class T>
  static constexpr bool takes = any_takes<T>(compiled_kernel_sets{});

  template <class T>
  static void prepare() {
    static const bool chosen = (best_kernel_table<T> = best_table<T>(), true);
    (void)chosen;
  }
  template <vector_key T>
  static std::ptrdiff_t partition(T* a, std::ptrdiff_t n, T pivot, bool equal_left) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    return best_kernel_table<T>.partition[equal_left](a, n, pivot);
  }
  template <vector_key T>
  static std::ptrdiff_t partition_runs(T* a, std::ptrdiff_t n, T pivot, bool equal_left,
                                       bool& moved) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    const partitioned<std::ptrdiff_t> result =
        best_kernel_table<T>.partition_runs[equal_left](a, n, pivot);
    moved = result.moved;
    return result.left;
  }
  template <vector_key T>
  static void insert_sort(T* a, std::ptrdiff_t n) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    best_kernel_table<T>.insert_sort(a, n);
  }
};

// Readies kernel set K for T keys before a sort calls its kernels: the best
// set chooses its table; the others need nothing.
template <class K, class T>
void prepare_kernels() {
  if constexpr (std::same_as<K, best_kernels> && best_kernels::takes<T>) {
    best_kernels::prepare<T>();
  }
}

// Where partition_right put the pivot, and whether any other element moved.
template <class It>
struct split_point {
  It pivot;
  bool moved;
};

// Partitions (begin, end) around the pivot at *begin, which stays put: the
// elements less than it go left, or with equal_left those not greater.
// The comparisons may read the pivot in place; the fast paths compare
// against a copy. No kernel set runs in constant evaluation, where the
// same loop takes the scalar code.
template <bool equal_left, class K, class It, class Lt>
constexpr partitioned<std::iter_difference_t<It>> partition_after(It begin, It end, Lt& lt,
                                                                  data_shape shape) {
  using T = std::iter_value_t<It>;
  if constexpr (vector_path<K, It, Lt>) {
    if (!std::is_constant_evaluated()) {
      const partitioned<std::ptrdiff_t> p = partition_by_kernels<K>(
          std::to_address(begin + 1), end - (begin + 1), *begin, equal_left, shape);
      return {.left = static_cast<std::iter_difference_t<It>>(p.left), .moved = p.moved};
    }
  }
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

// Partitions [begin, end) around the pivot at *begin and returns its final
// place s: [begin, s) < *s, and no element of (s, end) is less than *s.
template <class K, class It, class Lt>
constexpr split_point<It> partition_right(It begin, It end, Lt& lt, data_shape shape) {
  const auto p = partition_after<false, K>(begin, end, lt, shape);
  const It s = begin + p.left;
  std::ranges::iter_swap(begin, s);
  return {.pivot = s, .moved = p.moved};
}

// For a pivot at *begin that no element of [begin, end) is less than:
// gathers the elements equal to it at the front and returns the first
// element after them; every later element is greater than the pivot.
template <class K, class It, class Lt>
constexpr It partition_left(It begin, It end, Lt& lt, data_shape shape) {
  return begin + 1 + partition_after<true, K>(begin, end, lt, shape).left;
}

// ---------------------------------------------------------------- selection

// Group size of the median of medians: the median of each group of five is
// found with at most seven comparisons.
inline constexpr std::ptrdiff_t selection_group = 5;

// Under a strict weak order, a pivot from choose_pivot_by_selection has at
// least 3/10 of the range, less a few elements, on each side of it: more
// than this share of any range longer than insertion_limit. A split that
// leaves less shows that the comparison is not an order.
template <class D>
constexpr D guaranteed_share(D n) {
  return n / unbalanced_ratio;
}
static_assert(guaranteed_share<std::ptrdiff_t>(insertion_limit + 1) <=
                  3 * (((insertion_limit + 1) / selection_group + 1) / 2) - 1,
              "the selection must guarantee the share at the smallest range it serves");

template <class K, class It, class Lt>
constexpr bool select_nth(It begin, It nth, It end, Lt& lt);

// Moves to *begin an element of [begin, end), end - begin > insertion_limit,
// with at least 3/10 of the range (less a few elements) on each side of it
// in order: the median of the medians of groups of five. Each group's median
// is swapped to the front, behind the groups already done, then the median
// of those medians is selected exactly. Returns false if the selection saw
// that lt is not a strict weak order; *begin is then any element.
template <class K, class It, class Lt>
constexpr bool choose_pivot_by_selection(It begin, It end, Lt& lt) {
  const auto groups = (end - begin) / selection_group;
  for (std::iter_difference_t<It> g = 0; g < groups; ++g) {
    const It q = begin + selection_group * g;
    insert_all<K>(q, q + selection_group, lt);
    std::ranges::iter_swap(begin + g, q + selection_group / 2);
  }
  const bool ordered = select_nth<K>(begin, begin + groups / 2, begin + groups, lt);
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
template <class K, class It, class Lt>
constexpr bool split_as_guaranteed(It begin, It s, It end, Lt& lt, It& rest) {
  const auto share = guaranteed_share(end - begin);
  if (end - (s + 1) < share) return false;
  rest = s + 1;
  if (s - begin >= share) return true;
  rest = partition_left<K>(s, end, lt, data_shape::shuffled);
  return (s - begin) + (rest - (s + 1)) >= share;
}

// Rearranges [begin, end) so that *nth is the element that sorting would put
// there, nothing after it less than it and nothing before it greater, in
// linear time on every input: each step's pivot is a median of medians, and
// elements equal to an earlier pivot are gathered in one pass. Returns false,
// with the range a permutation of itself, as soon as a split shows that lt
// is not a strict weak order, which keeps the work linear under any lt.
template <class K, class It, class Lt>
constexpr bool select_nth(It begin, It nth, It end, Lt& lt) {
  bool leftmost = true;
  bool after_equals = false;
  for (;;) {
    if (end - begin <= insertion_limit) {
      insert_all<K>(begin, end, lt);
      return true;
    }
    if (!choose_pivot_by_selection<K>(begin, end, lt)) return false;
    if (!leftmost && !lt(*(begin - 1), *begin)) {
      // After the equals are gathered every element is greater than them.
      if (after_equals) return false;
      begin = partition_left<K>(begin, end, lt, data_shape::shuffled);
      after_equals = true;
      if (nth < begin) return true;
      continue;
    }
    after_equals = false;
    const It s = partition_right<K>(begin, end, lt, data_shape::shuffled).pivot;
    It rest = s + 1;
    if (!split_as_guaranteed<K>(begin, s, end, lt, rest)) return false;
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

// ---------------------------------------------------------------- the sort

// Elements that a bounded insertion pass after a partition that moved nothing may
// move before it gives up: enough to finish a part with a few strays.
inline constexpr std::ptrdiff_t partial_insertion_budget = 8;

// Sorts [begin, end) by insertion and returns true, unless that takes more
// than partial_insertion_budget moves: it then returns false, the range a
// permutation of itself.
template <class It, class Lt>
constexpr bool insert_nearly_sorted(It begin, It end, Lt& lt) {
  return end - begin < 2 || insert_tail<true>(begin, begin + 1, end, lt, partial_insertion_budget);
}

// What sort_range knows of a range from the step that made it.
struct range_state {
  bool leftmost;       // else *(begin - 1) is a pivot no element is less than
  bool slow_progress;  // the step before shrank its range by less than the guaranteed share
  bool from_runs;      // the range came from data that ran in order
  bool no_order;       // lt was seen not to be a strict weak order
};

template <class K, class It, class Lt>
constexpr bool sort_range(It begin, It end, Lt& lt, range_state state);

// Moves to *begin the median of a sample of about sqrt(n) elements of
// [begin, end), n >= sampled_pivot_limit, spread evenly over the range: the
// sample is gathered at the front and sorted there. Returns true if sorting
// it showed that lt is not a strict weak order.
template <class K, class It, class Lt>
constexpr bool choose_pivot_by_sample(It begin, It end, Lt& lt) {
  using D = std::iter_difference_t<It>;
  const D n = end - begin;
  // An odd size at most sqrt(n), so that the stride is at least the size
  // and the sample's places lie outside the front it is gathered into.
  const auto half_width =
      static_cast<int>((std::bit_width(static_cast<std::make_unsigned_t<D>>(n)) - 1) / 2);
  const D size = (D{1} << half_width) - 1;
  const D stride = n / size;
  for (D k = 1; k < size; ++k) std::ranges::iter_swap(begin + k, begin + k * stride);
  const bool no_order = sort_range<K>(
      begin, begin + size, lt,
      {.leftmost = true, .slow_progress = false, .from_runs = false, .no_order = false});
  std::ranges::iter_swap(begin, begin + size / 2);
  return no_order;
}

// Sorts [begin, end) as `state` describes it. Returns true if it saw that
// lt is not a strict weak order.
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
template <class K, class It, class Lt>
constexpr bool sort_range(It begin, It end, Lt& lt, range_state state) {
  using D = std::iter_difference_t<It>;
  bool after_equals = false;
  for (;;) {
    const D n = end - begin;
    if (n <= insertion_limit) {
      // A short range of data that runs in order is often sorted already:
      // the scan costs a comparison an element, the vector insertion more.
      if (!state.from_runs || n < 2 || run_end(begin, end, lt) != end)
        insert_all<K>(begin, end, lt);
      return state.no_order;
    }
    if (state.no_order) {
      const It mid = begin + n / 2;
      sort_range<K>(begin, mid, lt, state);
      begin = mid;
      continue;
    }
    // A range cut by a partition of shuffled data has no runs left to find.
    It run = end;
    if (state.from_runs) {
      run = finish_presorted(begin, end, lt);
      if (run == end) return false;
    }
    state.from_runs = state.from_runs && presorted(begin, end, lt);
    const data_shape shape = state.from_runs ? data_shape::in_runs : data_shape::shuffled;
    if (shape == data_shape::shuffled && n >= sampled_pivot_limit) {
      if (choose_pivot_by_sample<K>(begin, end, lt)) {
        state.no_order = true;
        continue;
      }
    } else if (shape == data_shape::shuffled || !choose_pivot_of_runs(begin, run, end, lt)) {
      choose_pivot(begin, end, lt);
    }

    // The pivot equals the former pivot before the range: all its equals
    // are done once gathered, and only the greater ones remain. This keeps
    // many equal keys linear instead of quadratic.
    if (!state.leftmost && !lt(*(begin - 1), *begin)) {
      // Every element left is greater than the equals just gathered.
      if (after_equals) {
        state.no_order = true;
        continue;
      }
      begin = partition_left<K>(begin, end, lt, shape);
      after_equals = true;
      state.slow_progress = state.slow_progress && n - (end - begin) < guaranteed_share(n);
      continue;
    }
    after_equals = false;
    const bool selected = state.slow_progress;
    if (selected && !choose_pivot_by_selection<K>(begin, end, lt)) {
      state.no_order = true;
      continue;
    }

    const auto [s, moved] = partition_right<K>(begin, end, lt, shape);
    // [begin, s) < *s, and no element of (s, end) is less than *s.
    It rest = s + 1;
    if (selected && !split_as_guaranteed<K>(begin, s, end, lt, rest)) {
      state.no_order = true;
      continue;
    }
    // [begin, s) < *s, [s, rest) equal to it, [rest, end) not less.
    state.slow_progress = std::max(s - begin, end - rest) > n - guaranteed_share(n);
    // Nothing moved: the parts may be sorted already, or nearly so.
    if (!moved && !state.slow_progress && insert_nearly_sorted(begin, s, lt) &&
        insert_nearly_sorted(rest, end, lt)) {
      return false;
    }
    if (s - begin < end - rest) {
      state.no_order = sort_range<K>(begin, s, lt, state);
      begin = rest;
      state.leftmost = false;
    } else {
      const range_state right{.leftmost = false,
                              .slow_progress = state.slow_progress,
                              .from_runs = state.from_runs,
                              .no_order = false};
      state.no_order = sort_range<K>(rest, end, lt, right);
      end = s;
    }
  }
}

// Sorts [begin, end), end - begin >= 2, under lt with kernel set K.
template <class K, class It, class Lt>
constexpr void sort_all(It begin, It end, Lt& lt) {
  if (end - begin <= insertion_limit) {
    insert_all<K>(begin, end, lt);
    return;
  }
  sort_range<K>(begin, end, lt,
                {.leftmost = true, .slow_progress = false, .from_runs = true, .no_order = false});
}

// Sorts the contiguous keys [a, a + n), n >= 2, of a form that kernel_form
// admits, under kernel set K: the integer keys that K takes directly, the
// ones under `>` complemented, and floating-point keys mapped to integers.
template <class K, class T, class Comp>
void sort_keys(T* a, std::ptrdiff_t n, Comp comp) {
  if constexpr (float_key<T>) {
    using U = float_bits<T>;
    constexpr bool down = plain_greater<Comp, T>;
    U* const keys = to_ordered_bits<down>(a, n);
    sort_keys<K>(keys, n, less{});
    from_ordered_bits<down>(keys, n);
  } else if constexpr (plain_greater<Comp, T> && K::template takes<T>) {
    complement(a, n);
    sort_keys<K>(a, n, less{});
    complement(a, n);
  } else {
    projected_less<Comp, std::identity> lt{std::move(comp), {}};
    prepare_kernels<K, T>();
    sort_all<K>(a, a + n, lt);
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
    if (end - begin < 2) return end;
    if constexpr (kernel_form<It, Comp, Proj>) {
      if (std::is_constant_evaluated()) {
        // The loop the keys take at run time, which leaves the kernels out
        // in constant evaluation.
        projected_less<Comp, std::identity> lt{std::move(comp), {}};
        sort_all<K>(std::to_address(begin), std::to_address(begin) + (end - begin), lt);
      } else {
        sort_keys<K>(std::to_address(begin), end - begin, std::move(comp));
      }
    } else {
      projected_less<Comp, Proj> lt{std::move(comp), std::move(proj)};
      sort_all<scalar_kernels>(begin, end, lt);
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
    if (!(begin < end)) return end;
    projected_less<Comp, Proj> lt{std::move(comp), std::move(proj)};
    if constexpr (vector_path<K, It, decltype(lt)>) {
      if (!std::is_constant_evaluated()) prepare_kernels<K, std::iter_value_t<It>>();
    }
    insert_all<K>(begin, end, lt);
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
inline constexpr detail::insert_sort_fn<detail::best_kernels> insert_sort{};

// isort(begin, end, comp = {}, proj = {}), isort(range, comp, proj)
//
// end may be a sentinel of begin's. Sorts [begin, end) into non-decreasing order of proj(element)
// under comp, in place and not stably, in O(n log n) comparisons on every input. Ranges of at most
// 32 elements go to insert_sort; longer ones are partitioned. If a comparison throws, the range
// holds the elements it held before. Returns the end iterator.
//
// Contiguous float and double keys under `<` or std::greater<> are sorted
// by their bit patterns mapped to integers of the same order: the numbers
// in order, -0.0 before +0.0 (equal under `<`, so either order is sorted),
// and every NaN after every number, whatever its sign.
inline constexpr detail::isort_fn<detail::best_kernels> isort{};

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_SORT_HPP
