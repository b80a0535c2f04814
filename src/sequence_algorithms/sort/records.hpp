// SPDX-License-Identifier: BSL-1.0
// Records by an integer or floating-point member, `&S::key`: the short
// ranges are sorted by the insertion of their keys, each packed above its
// record's place, and the records then move once each, to where their keys
// went.
#ifndef SEQUENCE_ALGORITHMS_SORT_RECORDS_HPP
#define SEQUENCE_ALGORITHMS_SORT_RECORDS_HPP

#include <bit>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

#include "insertion.hpp"
#include "kernels.hpp"
#include "keys.hpp"
#include "ops.hpp"
#include "partition.hpp"
#include "shared.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

// Integer members of up to 64 bits, and float and double ones.
template <class M>
concept member_key = (std::integral<M> && !std::same_as<M, bool> && sizeof(M) <= 8) || float_key<M>;

// Contiguous records, trivially copied, projected by a pointer to an
// integer or floating-point data member, not volatile, under `<` or `>`.
// Reading the member has no effect and cannot throw, so reading each key
// once gives the answers that comparing them would.
// clang-format off
template <class It, class Comp, class Proj>
concept member_key_form =
    std::contiguous_iterator<It> &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&> &&
    std::is_trivially_copyable_v<std::iter_value_t<It>> &&
    std::is_copy_assignable_v<std::iter_value_t<It>> &&
    sizeof(std::iter_value_t<It>) <= 64 &&
    std::is_member_object_pointer_v<Proj> &&
    member_key<key_of<Proj, std::iter_value_t<It>>> &&
    !std::is_volatile_v<std::remove_reference_t<std::invoke_result_t<Proj&, std::iter_value_t<It>&>>> &&
    (plain_less<Comp, key_of<Proj, std::iter_value_t<It>>> ||
     plain_greater<Comp, key_of<Proj, std::iter_value_t<It>>>);
// clang-format on

// The bits below a packed key that hold its record's place in the leaf.
inline constexpr int place_bits = 5;
static_assert(insertion_limit <= 1 << place_bits);

// The key k as an unsigned integer whose order is `<`'s on k (`>`'s if
// `down`). A floating-point key maps as the sort maps bare ones, but for
// -0.0, which maps as +0.0 since `<` finds the two equal; a NaN, which `<`
// does not order, sets `unordered`.
template <bool down, class M>
std::uint64_t ordered_key(M k, bool& unordered) {
  std::uint64_t bits = 0;
  if constexpr (float_key<M>) {
    using U = float_bits<M>;
    unordered |= std::isnan(k);
    auto u = std::bit_cast<U>(k);
    if (u == ordered_bits<U>::sign) u = 0;
    bits = ordered_bits<U>::template to<false>(u);
  } else {
    using U = std::make_unsigned_t<M>;
    bits = std::uint64_t{static_cast<U>(k)};
    if constexpr (std::is_signed_v<M>) bits ^= std::uint64_t{1} << (8 * sizeof(M) - 1);
  }
  if constexpr (down) bits = ~bits;
  return bits;
}

// Sorts the records [a, a + n), 2 <= n <= insertion_limit, by their member
// key, stably, as straight insertion would, and returns true; or returns
// false, having moved nothing, where the keys span too wide a range to
// pack or one is a NaN. Each key goes above its record's place, and kernel set K's
// insertion sorts these packed words where K takes them. A key of up to
// 32 bits fills the upper half; a 64-bit key, less the least of the
// range's, fits above the place where the range spans less than 2^59,
// as a leaf's keys almost always do: a partition leaves it a narrow share
// of them. Then each record is copied once, from a copy of the range on
// the stack: independent copies, where following the permutation's cycles
// in place would chain each load on the last. Not inlined, so that the
// copy stands in the leaf's frame alone, not in every frame of the
// recursion above it.
template <class K, bool down, class T, class Proj>
[[gnu::noinline]] bool insert_by_member(T* a, std::ptrdiff_t n, Proj member) {
  std::uint64_t keys[insertion_limit];
  bool unordered = false;
  if constexpr (sizeof(a->*member) <= 4) {
    for (std::ptrdiff_t i = 0; i < n; ++i)
      keys[i] = ordered_key<down>(a[i].*member, unordered) << 32U | static_cast<std::uint64_t>(i);
  } else {
    std::uint64_t least = ~std::uint64_t{0};
    std::uint64_t most = 0;
    for (std::ptrdiff_t i = 0; i < n; ++i) {
      keys[i] = ordered_key<down>(a[i].*member, unordered);
      least = keys[i] < least ? keys[i] : least;
      most = keys[i] > most ? keys[i] : most;
    }
    if ((most - least) >> (64 - place_bits) != 0) return false;
    for (std::ptrdiff_t i = 0; i < n; ++i)
      keys[i] = (keys[i] - least) << place_bits | static_cast<std::uint64_t>(i);
  }
  if (unordered) return false;
  if constexpr (K::template takes<std::uint64_t>) {
    K::insert_sort(keys, n);  // readied by the sort's entry
  } else {
    scalar_insert_sort(keys, n);
  }
  // Place i takes the record from the place in keys[i]'s low bits.
  constexpr std::uint64_t place = (1U << place_bits) - 1;
  alignas(T) unsigned char copies[insertion_limit * sizeof(T)];
  std::memcpy(copies, a, static_cast<std::size_t>(n) * sizeof(T));
  for (std::ptrdiff_t i = 0; i < n; ++i)
    std::memcpy(a + i, copies + (keys[i] & place) * sizeof(T), sizeof(T));
  return true;
}

// The scalar operations, whose short ranges are sorted as above.
template <class K, class Lt>
struct member_key_ops : sort_ops<scalar_kernels, Lt> {
  // Shuffled records, and records in broken runs that the block partition
  // takes, go by the block partition, whose first pass compares a block's
  // keys by K's vector code where the machine has it; the others as any
  // other element.
  template <bool equal_left, class It>
  partitioned<std::iter_difference_t<It>> partition_after(It begin, It end, data_shape shape) {
    using T = std::iter_value_t<It>;
    using M = key_of<decltype(Lt::proj), T>;
    constexpr bool down = plain_greater<decltype(Lt::comp), M>;
    // Records of a word or less are faster by the fulcrum partition.
    if (sizeof(T) > sizeof(void*) && by_blocks(shape)) {
      if (auto* const pass = record_pass_of<K, equal_left, down, sizeof(T), M>()) {
        T* const pivot = std::to_address(begin);
        const M& key = pivot->*(this->proj);
        const std::ptrdiff_t offset = reinterpret_cast<const unsigned char*>(&key) -
                                      reinterpret_cast<const unsigned char*>(pivot);
        if (offset % static_cast<std::ptrdiff_t>(sizeof(M)) == 0) {
          const Lt& lt = *this;
          return partition_blocks(
              begin + 1, end, goes_left_of<equal_left>(lt, *pivot),
              [pass, offset, k = key](const T* from, bool right, unsigned char* out) {
                return pass(from, offset, k, right, out);
              });
        }
      }
    }
    return sort_ops<scalar_kernels, Lt>::template partition_after<equal_left>(begin, end, shape);
  }

  template <class It>
  void insert(It begin, It end) {
    const auto n = end - begin;
    if (n > insertion_limit) {
      sort_ops<scalar_kernels, Lt>::insert(begin, end);
    } else if (n >= 2) {
      using M = key_of<decltype(Lt::proj), std::iter_value_t<It>>;
      constexpr bool down = plain_greater<decltype(Lt::comp), M>;
      if (!insert_by_member<K, down>(std::to_address(begin), n, this->proj))
        sort_ops<scalar_kernels, Lt>::insert(begin, end);
    }
  }
};

template <class K, class Lt, class T>
inline constexpr bool held_key<member_key_ops<K, Lt>, T> = held_key<Lt, T>;

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_RECORDS_HPP
