// SPDX-License-Identifier: BSL-1.0
// The operations of strings of bytes under their own `<` or `>`: the
// scalar ones, with a block partition that reads the words first.
#ifndef SEQUENCE_ALGORITHMS_SORT_STRING_OPS_HPP
#define SEQUENCE_ALGORITHMS_SORT_STRING_OPS_HPP

#include <cstdint>
#include <iterator>
#include <memory>
#include <type_traits>

#include "ops.hpp"
#include "partition.hpp"
#include "shared.hpp"
#include "strings.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

// The scalar operations on contiguous strings, whose block partition reads
// a block's words first, each string's alone, and then compares them with
// the pivot's. Each word is a load through the string's pointer, most
// often a miss in the cache; loads that no comparison waits on overlap,
// where a comparison's branch on the last one would hold up the next.
// Only the strings whose words tie with the pivot's are compared whole.
template <bool down, bool skips, class Lt>
struct string_ops : sort_ops<scalar_kernels, Lt> {
  template <bool equal_left, class It>
  partitioned<std::iter_difference_t<It>> partition_after(It begin, It end, data_shape shape) {
    if constexpr (std::contiguous_iterator<It> && nothrow_moves<It>) {
      using S = std::iter_value_t<It>;
      // Views, which alone are trivially copied, from a size on.
      constexpr std::ptrdiff_t least = std::is_trivially_copyable_v<S> ? string_pass_limit : 0;
      if (by_blocks(shape) && end - begin > least) {
        const Lt& lt = *this;
        const S& pivot = *begin;
        const auto& order = lt.comp;
        const std::uint64_t key = order.word(pivot);
        // Whether s goes left, from its word w: the words decide unless
        // they tie. The key is held by value, since the offsets the block
        // pass writes are bytes, which may alias it.
        const auto goes_left = [&lt, &pivot, key](const S& s, std::uint64_t w) {
          if (w == key) [[unlikely]] {
            if constexpr (equal_left) {
              return !lt(pivot, s);
            } else {
              return lt(s, pivot);
            }
          }
          return down ? w > key : w < key;
        };
        return partition_blocks(
            begin + 1, end, [&](const S& s) { return goes_left(s, order.word(s)); },
            [&](const S* from, bool right, unsigned char* out) {
              std::uint64_t words[partition_block];
              for (int i = 0; i < partition_block; ++i) words[i] = order.word(from[i]);
              int count = 0;
              if (right) {
                for (int i = 0; i < partition_block; ++i) {
                  const int at = partition_block - 1 - i;
                  out[count] = static_cast<unsigned char>(i);
                  count += goes_left(from[at], words[at]) ? 1 : 0;
                }
              } else {
                for (int i = 0; i < partition_block; ++i) {
                  out[count] = static_cast<unsigned char>(i);
                  count += goes_left(from[i], words[i]) ? 0 : 1;
                }
              }
              return count;
            });
      }
    }
    return sort_ops<scalar_kernels, Lt>::template partition_after<equal_left>(begin, end, shape);
  }

  // Sorts [begin, end) by straight insertion. A short contiguous range is
  // inserted as its words, each with its string's place, held on the
  // stack: a comparison reads two words, not two strings, unless they tie,
  // and the strings then move once each, along the permutation's cycles,
  // not once for each place they pass. The comparisons are the strings'
  // own, in the same order, so the result is the insertion's.
  template <class It>
  void insert(It begin, It end) {
    const auto n = end - begin;
    if constexpr (std::contiguous_iterator<It> && nothrow_moves<It> &&
                  !std::is_trivially_copyable_v<std::iter_value_t<It>>) {
      if (n >= 2 && n <= insertion_limit) {
        insert_by_words(std::to_address(begin), static_cast<int>(n));
        return;
      }
    }
    sort_ops<scalar_kernels, Lt>::insert(begin, end);
  }

 private:
  template <class S>
  void insert_by_words(S* a, int n) {
    const Lt& lt = *this;
    const auto& order = lt.comp;
    std::uint64_t words[insertion_limit];
    unsigned char places[insertion_limit];
    for (int i = 0; i < n; ++i) {
      words[i] = order.word(a[i]);
      places[i] = static_cast<unsigned char>(i);
    }
    for (int i = 1; i < n; ++i) {
      const std::uint64_t w = words[i];
      const unsigned char p = places[i];
      int j = i;
      for (; j > 0; --j) {
        const std::uint64_t v = words[j - 1];
        const bool before = w != v ? (down ? w > v : w < v) : lt(a[p], a[places[j - 1]]);
        if (!before) break;
        words[j] = v;
        places[j] = places[j - 1];
      }
      words[j] = w;
      places[j] = p;
    }
    // Place k takes the string from places[k]: each cycle of the
    // permutation is one hole that travels round it.
    for (int k = 0; k < n; ++k) {
      if (places[k] == k) continue;
      S held = std::move(a[k]);
      int j = k;
      for (int from = places[j]; from != k; from = places[j]) {
        a[j] = std::move(a[from]);
        places[j] = static_cast<unsigned char>(j);
        j = from;
      }
      a[j] = std::move(held);
      places[j] = static_cast<unsigned char>(j);
    }
  }
};

template <bool down, bool skips, class Lt, class T>
inline constexpr bool held_key<string_ops<down, skips, Lt>, T> = held_key<Lt, T>;

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_STRING_OPS_HPP
