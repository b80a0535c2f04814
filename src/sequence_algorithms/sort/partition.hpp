// SPDX-License-Identifier: BSL-1.0
// The partitions: branch-free Lomuto, two cursors, blocks and the fulcrum,
// and the step that partitions a range around its pivot with the one that
// suits the elements and the data.
#ifndef SEQUENCE_ALGORITHMS_SORT_PARTITION_HPP
#define SEQUENCE_ALGORITHMS_SORT_PARTITION_HPP

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <memory>
#include <ranges>
#include <type_traits>
#include <utility>

#include "insertion.hpp"
#include "runs.hpp"
#include "shared.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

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
// swaps alone. Returns how many went left, how many elements moved, and how
// many times a cursor stopped after passing elements that stay: a stop
// where the one before it was is predicted, any other is not.
//
// Each cursor steps four elements at a time while four remain: in a run the
// scan then takes one test of its bound, and one taken branch, for four
// comparisons. No cursor relies on an element to stop it, which a
// comparison that is no order could answer differently the second time.
// The four steps are written out, each exit marked unlikely: as a loop
// over four, or without the marks, GCC lays the path that goes on out of
// line, and the scan runs about 10% slower.
template <class It, class Pred>
constexpr partitioned<std::iter_difference_t<It>> partition_two_cursor(It first, It last,
                                                                       Pred goes_left) {
  const It start = first;
  std::iter_difference_t<It> moved = 0;
  std::iter_difference_t<It> apart = 0;
  for (;;) {
    // To the first element that goes right, or last. One step first: where
    // most elements are misplaced, the scan stops there.
    if (first != last && goes_left(*first)) {
      ++first;
      for (;;) {
        if (last - first < 4) {
          while (first != last && goes_left(*first)) ++first;
          break;
        }
        if (!goes_left(first[0])) [[unlikely]]
          break;
        if (!goes_left(first[1])) [[unlikely]] {
          first += 1;
          break;
        }
        if (!goes_left(first[2])) [[unlikely]] {
          first += 2;
          break;
        }
        if (!goes_left(first[3])) [[unlikely]] {
          first += 3;
          break;
        }
        first += 4;
      }
      ++apart;
    }
    if (first == last) break;
    // Back to the last element after first that goes left, or first.
    --last;
    if (first != last && !goes_left(*last)) {
      for (;;) {
        if (last - first <= 4) {
          do {
            --last;
          } while (first != last && !goes_left(*last));
          break;
        }
        if (goes_left(last[-1])) [[unlikely]] {
          last -= 1;
          break;
        }
        if (goes_left(last[-2])) [[unlikely]] {
          last -= 2;
          break;
        }
        if (goes_left(last[-3])) [[unlikely]] {
          last -= 3;
          break;
        }
        if (goes_left(last[-4])) [[unlikely]] {
          last -= 4;
          break;
        }
        last -= 4;
      }
      ++apart;
    }
    if (first == last) break;
    std::ranges::iter_swap(first, last);
    moved += 2;
    ++first;
  }
  return {.left = first - start, .moved = moved, .apart = apart};
}

// Block partition of [first, last) by `goes_left` (Edelkamp and Weiß,
// "BlockQuicksort", 2016, in the form pdqsort gives it): a block of elements
// from each end is compared first, the offsets of the misplaced ones stored
// without a branch, and then the misplaced pairs are exchanged along one
// cycle through a hole. A comparison's result is never a branch, and no
// element moves while a comparison runs, so a comparison that throws leaves
// the range a permutation of itself. The moves must not throw. Only
// misplaced pairs are exchanged, as by the two-cursor partition, so the
// order within each side survives where nothing had to move; but for the
// last two blocks, which are cut at their middle, not where the split
// falls: each element left misplaced about that cut is exchanged for a
// placed one at the split. Where the split lies off the middle, that moves
// placed elements out of their runs, and adds them to the moves counted:
// sorted keys with a fifth of them displaced at random have about 9% of
// their elements misplaced in each range, but a third of the partitions
// of 512 to 1023 of them counted more than 12% moved. Returns how many
// went left, and how many elements moved.
//
// A `whole_block` pass, where given, does the first pass over whole blocks
// in its stead: called as whole_block(p, right, offsets) for the block at p
// (at l, or ending at r if `right`), it writes the offsets that the loop
// would, in the same order, and returns how many.
struct no_block_pass {};
template <class It, class Pred, class Pass = no_block_pass>
constexpr partitioned<std::iter_difference_t<It>> partition_blocks(It first, It last,
                                                                   Pred goes_left,
                                                                   Pass whole_block = {}) {
  using D = std::iter_difference_t<It>;
  constexpr int block = partition_block;
  constexpr bool has_pass = !std::is_same_v<Pass, no_block_pass>;
  unsigned char misplaced_left[block];   // offsets from l of elements that go right
  unsigned char misplaced_right[block];  // offsets back from r of elements that go left
  It l = first;                          // [first, l) go left
  It r = last;                           // [r, last) go right
  int left_count = 0;                    // misplaced_left[left_start, + left_count) are pending
  int left_start = 0;
  int right_count = 0;
  int right_start = 0;
  D moved = 0;
  // Lists in `offsets`, from `count` on, the i < size for which
  // misplaced(i) holds. A pass over numbers counts in a local: counted
  // through a reference, GCC stored the count at every element, as the
  // offsets' bytes may alias it, and it unrolls the pass only when asked,
  // as Clang does unasked. Both made GCC's block partition of int under a
  // lambda 20 to 38% faster; Clang's unrolled by hand ran 50% slower.
  // Other values keep the count in memory: counted in a local after a
  // string comparison, which branches, the count became a branch of its
  // own, and Clang's block partition of strings took 1.8 times as long.
  const auto list_misplaced = [](unsigned char* offsets, int& count, int size, auto misplaced) {
    if constexpr (std::is_scalar_v<std::iter_value_t<It>>) {
      int c = count;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC unroll 8
#endif
      for (int i = 0; i < size; ++i) {
        offsets[c] = static_cast<unsigned char>(i);
        c += misplaced(i) ? 1 : 0;
      }
      count = c;
    } else {
      for (int i = 0; i < size; ++i) {
        offsets[count] = static_cast<unsigned char>(i);
        count += misplaced(i) ? 1 : 0;
      }
    }
  };
  const auto compare_left = [&](int size) {
    left_start = 0;
    if constexpr (has_pass) {
      if (size == block) {
        left_count = whole_block(std::to_address(l), false, misplaced_left);
        return;
      }
    }
    list_misplaced(misplaced_left, left_count, size, [&](int i) { return !goes_left(l[i]); });
  };
  const auto compare_right = [&](int size) {
    right_start = 0;
    if constexpr (has_pass) {
      if (size == block) {
        right_count = whole_block(std::to_address(r - block), true, misplaced_right);
        return;
      }
    }
    list_misplaced(misplaced_right, right_count, size,
                   [&](int i) { return goes_left(*(r - 1 - i)); });
  };
  // Exchanges as many pending pairs as both sides have, along one cycle:
  // the hole travels l[a0] <- r[b0] <- l[a1] <- r[b1] ... and the first
  // element closes it.
  const auto exchange = [&] {
    const int m = std::min(left_count, right_count);
    if (m == 0) return;
    moved += 2 * m;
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
    const It from = l + misplaced_left[left_start + left_count];
    if (from != --boundary) {
      std::ranges::iter_swap(from, boundary);
      moved += 2;
    }
  }
  while (right_count > 0) {
    --right_count;
    const It from = r - 1 - misplaced_right[right_start + right_count];
    if (from != boundary) {
      std::ranges::iter_swap(from, boundary);
      moved += 2;
    }
    ++boundary;
  }
  return {.left = boundary - first, .moved = moved};
}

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
  const auto place = [&](T& from) {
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

// Whether elements in this shape are partitioned by blocks where their
// moves cannot throw: shuffled ones, and broken runs (see
// choose_and_partition).
constexpr bool by_blocks(data_shape shape) {
  return shape != data_shape::in_runs;
}

// Partitions [first, last) by `goes_left` with the partition that suits the
// element type and the data; returns how many went left: they end in
// [first, first + l), the others after them, and `moved`: how many
// elements the block and two-cursor partitions moved, none if the range
// was already partitioned, and the range's length for the others.
// Shuffled, trivially copied values of at most a word are copied through a
// hole or both ways (fulcrum); for larger ones, whose copies cost more than
// the offsets, and for other values whose moves cannot throw, blocks; the
// rest go by swaps. Data in runs goes by two cursors, or where its runs are
// broken by blocks: the cursors stop at every element out of place, each
// stop a mispredicted branch where the strays are scattered (see
// broken_runs_ratio).
template <class It, class Pred>
constexpr partitioned<std::iter_difference_t<It>> choose_and_partition(It first, It last,
                                                                       Pred goes_left,
                                                                       data_shape shape) {
  if (shape == data_shape::shuffled) {
    if constexpr (branch_free_value<It> && sizeof(std::iter_value_t<It>) <= sizeof(void*)) {
      if constexpr (std::contiguous_iterator<It>) {
        if (last - first >= 2 * fulcrum_edge) {
          return {.left = partition_fulcrum(std::to_address(first), last - first, goes_left),
                  .moved = last - first};
        }
      }
      return {.left = partition_branch_free(first, last, goes_left), .moved = last - first};
    } else if constexpr (nothrow_moves<It>) {
      return partition_blocks(first, last, goes_left);
    }
  }
  if constexpr (nothrow_moves<It>) {
    if (by_blocks(shape)) return partition_blocks(first, last, goes_left);
  }
  return partition_two_cursor(first, last, goes_left);
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_PARTITION_HPP
