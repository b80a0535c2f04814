// isort and insert_sort: sort a range in place, by a partitioning sort that
// finishes every short range by straight insertion.
#ifndef SEQUENCE_ALGORITHMS_SORT_HPP
#define SEQUENCE_ALGORITHMS_SORT_HPP

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>

namespace sequence_algorithms {

// `a < b` is all the sorts ask of an element type: no ==, no >.
template <class T>
concept less_comparable = requires(const std::remove_reference_t<T>& a,
                                   const std::remove_reference_t<T>& b) {
  { a < b } -> std::convertible_to<bool>;
};

// std::permutable, spelled out: libc++ has it only from LLVM 15 on, and the
// Android NDK shipped LLVM 14 up to r25.
template <class It>
concept sortable_iterator =
    std::random_access_iterator<It> && std::indirectly_movable_storable<It, It> &&
    std::indirectly_swappable<It, It> && less_comparable<std::iter_value_t<It>>;

template <sortable_iterator It>
void insert_sort(It begin, It end);

namespace detail {

// Ranges of at most this many elements are finished by insertion sort.
inline constexpr std::ptrdiff_t insertion_limit = 32;

// Above this size the pivot is a median of three medians of three, which
// resists organ-pipe and other patterned inputs better than one median.
inline constexpr std::ptrdiff_t ninther_limit = 128;

// A part smaller than 1/unbalanced_ratio of its range counts as a bad split;
// the next partition of that range scrambles a few elements first.
inline constexpr std::ptrdiff_t unbalanced_ratio = 8;

// Values that are cheap to copy and trivially so: they are partitioned by
// the branch-free loop, which moves every element once per pass.
template <class It>
concept branch_free_value = std::is_trivially_copyable_v<std::iter_value_t<It>> &&
                                sizeof(std::iter_value_t<It>) <= 2 * sizeof(void*) &&
                            std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&>;

// Orders *a <= *b.
template <class It>
void sort2(It a, It b) {
  if (*b < *a) std::iter_swap(a, b);
}

// Orders *a <= *b <= *c.
template <class It>
void sort3(It a, It b, It c) {
  sort2(a, b);
  sort2(b, c);
  sort2(a, b);
}

// Moves a pseudo-median of [begin, end), end - begin > insertion_limit, to *begin.
template <class It>
void choose_pivot(It begin, It end) {
  const auto n = end - begin;
  const It mid = begin + n / 2;
  if (n > ninther_limit) {
    const auto eighth = n / 8;
    sort3(begin + 1, begin + eighth, begin + 2 * eighth);
    sort3(mid - eighth, mid, mid + eighth);
    sort3(end - 1 - 2 * eighth, end - 1 - eighth, end - 1);
    sort3(begin + eighth, mid, end - 1 - eighth);
  } else {
    sort3(begin + 1, mid, end - 1);
  }
  std::iter_swap(begin, mid);
}

// Swaps a few elements at fixed fractions of [begin, end), end - begin >
// insertion_limit, so that the input pattern that produced a bad split does
// not produce it again.
template <class It>
void scramble(It begin, It end) {
  const auto n = end - begin;
  const auto quarter = n / 4;
  std::iter_swap(begin + 1, begin + quarter);
  std::iter_swap(end - 1, end - quarter);
  std::iter_swap(begin + n / 2, begin + n / 2 - quarter / 2);
}

// Returns true, with [begin, end) sorted, if the range was non-decreasing or
// non-increasing; otherwise false, the range unchanged. On shuffled data it
// gives up after a comparison or two.
template <class It>
bool finish_monotone(It begin, It end) {
  It i = begin + 1;
  while (i != end && !(*i < *(i - 1))) ++i;
  if (i == end) return true;
  if (i != begin + 1) return false;
  while (i != end && !(*(i - 1) < *i)) ++i;
  if (i != end) return false;
  std::reverse(begin, end);
  return true;
}

// Branch-free partition of [begin + 1, end) by `goes_left`, *begin untouched.
// Returns how many elements went left: they end in [begin + 1, begin + 1 + l),
// the others after them.
//
// A Lomuto scan with a hole instead of swaps: the first element is lifted
// out, leaving a hole; each step moves the first right-side element into the
// hole, the scanned element into the first right-side slot, and makes the
// scanned slot the new hole. Which side it joins is an index increment, not
// a branch. Each element is read and written once.
template <class It, class Pred>
std::iter_difference_t<It> partition_branch_free(It begin, It end, Pred goes_left) {
  using T = std::iter_value_t<It>;
  using D = std::iter_difference_t<It>;
  const It base = begin + 1;
  const D n = end - base;
  const T lifted = base[0];
  D hole = 0;
  D left = 0;
  for (D i = 1; i < n; ++i) {
    const T v = base[i];
    base[hole] = base[left];
    base[left] = v;
    hole = i;
    left += static_cast<D>(goes_left(v));
  }
  base[hole] = base[left];
  base[left] = lifted;
  left += static_cast<D>(goes_left(lifted));
  return left;
}

// Two-cursor partition of [begin + 1, end) by `goes_left`, *begin untouched,
// for values that are costly to move: only misplaced pairs are swapped.
// Returns how many elements went left, as partition_branch_free does.
template <class It, class Pred>
std::iter_difference_t<It> partition_two_cursor(It begin, It end, Pred goes_left) {
  It first = begin + 1;
  It last = end;
  for (;;) {
    while (first < last && goes_left(*first)) ++first;
    do {
      --last;
    } while (first < last && !goes_left(*last));
    if (!(first < last)) break;
    std::iter_swap(first, last);
    ++first;
  }
  return first - (begin + 1);
}

// Elements the fulcrum partition holds aside from each end of its range.
inline constexpr std::ptrdiff_t fulcrum_edge = 32;
// Elements it takes from one end before it looks at the gaps again.
inline constexpr std::ptrdiff_t fulcrum_block = 16;

// Branch-free partition of the n >= 2 * fulcrum_edge values at a by
// `goes_left`; returns how many went left: they end in [a, a + l), the
// others in [a + l, a + n).
//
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
  T aside[2 * edge];
  std::copy(a, a + edge, aside);
  std::copy(a + n - edge, a + n, aside + edge);
  T* front = a + edge;         // next unread value from the front
  T* back = a + n - edge - 1;  // next unread value from the back
  T* right = a + n - 1;        // right[l] is the next free slot on the right
  std::ptrdiff_t l = 0;
  const auto place = [&](T v) {
    const bool left = goes_left(v);
    a[l] = v;
    right[l] = v;
    l += static_cast<std::ptrdiff_t>(left);
    --right;
  };
  // The gap on the left: free slots before the next unread value in front.
  const auto left_gap = [&] { return front - (a + l); };

  for (std::ptrdiff_t blocks = n / block - 2 * edge / block; blocks > 0;) {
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
  assert(front == back + 1);
  // Every value in the range has been read: the aside ones may go anywhere.
  for (const T& v : aside) place(v);
  return l;
}

template <class It, class Pred>
std::iter_difference_t<It> partition_by(It begin, It end, Pred goes_left) {
  if constexpr (branch_free_value<It> && std::contiguous_iterator<It>) {
    if (end - (begin + 1) >= 2 * fulcrum_edge) {
      return partition_fulcrum(std::to_address(begin + 1), end - (begin + 1), goes_left);
    }
  }
  if constexpr (branch_free_value<It>) {
    return partition_branch_free(begin, end, goes_left);
  } else {
    return partition_two_cursor(begin, end, goes_left);
  }
}

// Partitions [begin + 1, end) by `goes_left(v, pivot)` for the pivot at
// *begin, and returns how many went left. The pivot is held in a local when
// it is cheap to copy, by reference otherwise: it stays put, since only
// [begin + 1, end) moves.
template <class It, class Rel>
std::iter_difference_t<It> partition_against_pivot(It begin, It end, Rel goes_left) {
  using T = std::iter_value_t<It>;
  if constexpr (branch_free_value<It>) {
    const T pivot = *begin;
    return partition_by(begin, end, [pivot, goes_left](const T& v) { return goes_left(v, pivot); });
  } else {
    const T& pivot = *begin;
    return partition_by(begin, end,
                        [&pivot, goes_left](const T& v) { return goes_left(v, pivot); });
  }
}

// Partitions [begin, end) around the pivot at *begin and returns its final
// place s: [begin, s) < *s and !(*x < *s) for every x in [s + 1, end).
template <class It>
It partition_around_pivot(It begin, It end) {
  using T = std::iter_value_t<It>;
  const It s = begin + partition_against_pivot(
                           begin, end, [](const T& v, const T& pivot) { return v < pivot; });
  std::iter_swap(begin, s);
  return s;
}

// For a pivot at *begin that no element of [begin, end) is less than:
// gathers the elements equal to it at the front and returns the first
// element after them; every later element is greater than the pivot.
template <class It>
It skip_pivot_equals(It begin, It end) {
  using T = std::iter_value_t<It>;
  return begin + 1 + partition_against_pivot(begin, end, [](const T& v, const T& pivot) {
           return !(pivot < v);
         });
}

// Sorts [begin, end). Unless `leftmost`, *(begin - 1) is a former pivot that
// no element of the range is less than.
//
// It recurses into the shorter part and loops on the longer one, so each
// frame holds at most half its caller's range and the depth stays below
// log2(n) whatever the splits.
template <class It>
void sort_range(It begin, It end, bool leftmost) {
  using D = std::iter_difference_t<It>;
  for (;;) {
    const D n = end - begin;
    if (n <= insertion_limit) {
      insert_sort(begin, end);
      return;
    }
    if (finish_monotone(begin, end)) return;
    choose_pivot(begin, end);

    // The pivot equals the former pivot before the range: all its equals
    // are done once gathered, and only the greater ones remain. This keeps
    // many equal keys linear instead of quadratic.
    if (!leftmost && !(*(begin - 1) < *begin)) {
      begin = skip_pivot_equals(begin, end);
      continue;
    }

    const It s = partition_around_pivot(begin, end);
    if (std::min(s - begin, end - (s + 1)) < n / unbalanced_ratio) {
      if (s - begin > insertion_limit) scramble(begin, s);
      if (end - (s + 1) > insertion_limit) scramble(s + 1, end);
    }

    if (s - begin < end - (s + 1)) {
      sort_range(begin, s, leftmost);
      begin = s + 1;
      leftmost = false;
    } else {
      sort_range(s + 1, end, false);
      end = s;
    }
  }
}

}  // namespace detail

// Sorts [begin, end) into non-decreasing order by straight insertion: stable,
// one comparison per element on ascending input, and it reads nothing
// outside the range.
template <sortable_iterator It>
void insert_sort(It begin, It end) {
  if (!(begin < end)) return;
  for (It i = begin + 1; i != end; ++i) {
    if (!(*i < *(i - 1))) continue;
    // The element moves down by exchanges of neighbours; holding it in a
    // local makes each exchange one move instead of a swap.
    std::iter_value_t<It> moving = std::ranges::iter_move(i);
    It j = i;
    do {
      *j = std::ranges::iter_move(j - 1);
      --j;
    } while (j != begin && moving < *(j - 1));
    *j = std::move(moving);
  }
}

// Sorts [begin, end) into non-decreasing order, in place and not stably.
// Ranges of at most 32 elements go to insert_sort; longer ones are
// partitioned around a median pivot, the shorter part first.
template <sortable_iterator It>
void isort(It begin, It end) {
  if (end - begin < 2) return;
  detail::sort_range(begin, end, true);
}

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_SORT_HPP
