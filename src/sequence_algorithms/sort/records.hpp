// SPDX-License-Identifier: BSL-1.0
// Records by an integer member, `&S::key`: the short ranges are sorted by
// the insertion of their keys, each packed above its element's place, and
// the records then move once each, to where their keys went.
#ifndef SEQUENCE_ALGORITHMS_SORT_RECORDS_HPP
#define SEQUENCE_ALGORITHMS_SORT_RECORDS_HPP

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <type_traits>

#include "insertion.hpp"
#include "kernels.hpp"
#include "ops.hpp"
#include "shared.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

// Integers that, with a place below 32, fill no more than 64 bits.
template <class M>
concept narrow_member_key = std::integral<M> && !std::same_as<M, bool> && sizeof(M) <= 4;

// Contiguous records, trivially copied, projected by a pointer to an
// integer data member of at most 32 bits, not volatile, under `<` or `>`.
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
    narrow_member_key<key_of<Proj, std::iter_value_t<It>>> &&
    !std::is_volatile_v<std::remove_reference_t<std::invoke_result_t<Proj&, std::iter_value_t<It>&>>> &&
    (plain_less<Comp, key_of<Proj, std::iter_value_t<It>>> ||
     plain_greater<Comp, key_of<Proj, std::iter_value_t<It>>>);
// clang-format on

// The key k in the top 32 bits, in an unsigned order that is `<`'s (`>`'s
// if `down`), above the place i: so the packed words ascend as the records
// must go, equal keys in the order of their places.
template <bool down, class M>
constexpr std::uint64_t packed_key(M k, std::uint64_t i) {
  using U = std::make_unsigned_t<M>;
  auto bits = static_cast<std::uint32_t>(static_cast<U>(k));
  if constexpr (std::is_signed_v<M>) bits ^= std::uint32_t{1} << (8 * sizeof(M) - 1);
  if constexpr (down) bits = ~bits;
  return std::uint64_t{bits} << 32U | i;
}

// Sorts the records [a, a + n), 2 <= n <= insertion_limit, by their member
// key, stably, as straight insertion would: by kernel set K's insertion of
// the packed keys where K takes them. Then each record is copied once, from
// a copy of the range on the stack: independent copies, where following
// the permutation's cycles in place would chain each load on the last.
// Not inlined, so that the copy stands in the leaf's frame alone, not in
// every frame of the recursion above it.
template <class K, bool down, class T, class Proj>
[[gnu::noinline]] void insert_by_member(T* a, std::ptrdiff_t n, Proj member) {
  std::uint64_t keys[insertion_limit];
  for (std::ptrdiff_t i = 0; i < n; ++i)
    keys[i] = packed_key<down>(a[i].*member, static_cast<std::uint64_t>(i));
  if constexpr (K::template takes<std::uint64_t>) {
    K::insert_sort(keys, n);  // readied by the sort's entry
  } else {
    scalar_insert_sort(keys, n);
  }
  // Place i takes the record from the place in keys[i]'s low half.
  alignas(T) unsigned char copies[insertion_limit * sizeof(T)];
  std::memcpy(copies, a, static_cast<std::size_t>(n) * sizeof(T));
  for (std::ptrdiff_t i = 0; i < n; ++i)
    std::memcpy(a + i, copies + (keys[i] & 0xFFFF'FFFFU) * sizeof(T), sizeof(T));
}

// The scalar operations, whose short ranges are sorted as above.
template <class K, class Lt>
struct member_key_ops : sort_ops<scalar_kernels, Lt> {
  template <class It>
  void insert(It begin, It end) {
    const auto n = end - begin;
    if (n > insertion_limit) {
      sort_ops<scalar_kernels, Lt>::insert(begin, end);
    } else if (n >= 2) {
      using M = key_of<decltype(Lt::proj), std::iter_value_t<It>>;
      insert_by_member<K, plain_greater<decltype(Lt::comp), M>>(std::to_address(begin), n,
                                                                this->proj);
    }
  }
};

template <class K, class Lt, class T>
inline constexpr bool held_key<member_key_ops<K, Lt>, T> = held_key<Lt, T>;

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_RECORDS_HPP
