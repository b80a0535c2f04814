// SPDX-License-Identifier: BSL-1.0
// What the sort knows of a comparison and of an element type: the comparison
// of projected elements, the predicates a partition tests, and the element
// types that the fast paths take.
#ifndef SEQUENCE_ALGORITHMS_SORT_TRAITS_HPP
#define SEQUENCE_ALGORITHMS_SORT_TRAITS_HPP

#include <concepts>
#include <cstddef>
#include <functional>
#include <iterator>
#include <ranges>
#include <type_traits>
#include <utility>

#include "../vector/common.hpp"
#include "concepts.hpp"
#include "keys.hpp"
#include "strings.hpp"

namespace sequence_algorithms::detail {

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

// The key that proj gives a T, as a value. The projection and the
// comparison are called on non-const lvalues, as the sort's constraint
// promises them: a comparison may take its arguments by non-const reference.
template <class Proj, class T>
using key_of = std::remove_cvref_t<std::invoke_result_t<Proj&, T&>>;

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
    T copy = pivot;
    auto key = key_of<decltype(lt.proj), T>(std::invoke(lt.proj, copy));
    return [comp = lt.comp, proj = lt.proj, key]<class V>(V&& v) mutable {
      if constexpr (equal_left) {
        return !static_cast<bool>(std::invoke(comp, key, std::invoke(proj, std::forward<V>(v))));
      } else {
        return static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<V>(v)), key));
      }
    };
  } else {
    return [lt, held = T(pivot)]<class V>(V&& v) mutable {
      return equal_left ? !lt(held, std::forward<V>(v)) : lt(std::forward<V>(v), held);
    };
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

// Ranges that kernel set K may insertion-sort in place of the scalar code:
// contiguous integer keys that K takes, unprojected, under `<`. On such
// keys equal values cannot be told apart, so the result is the same.
// clang-format off
template <class K, class It, class Comp, class Proj>
concept vector_path =
    vector_keys<It> &&
    std::same_as<Proj, std::identity> &&
    plain_less<Comp, std::iter_value_t<It>> &&
    K::template takes<std::iter_value_t<It>>;
// clang-format on

// Comparisons that order integer keys exactly as `>` does.
template <class Comp, class T>
inline constexpr bool plain_greater =
    std::same_as<Comp, std::greater<>> || std::same_as<Comp, std::greater<T>> ||
    std::same_as<Comp, std::ranges::greater>;

// The forms isort hands to a kernel set as plain keys: contiguous integer
// or floating-point keys, or pairs, tuples and arrays of integers that
// fill 2, 4 or 8 bytes, unprojected, under `<` or `>`.
// clang-format off
template <class It, class Comp, class Proj>
concept kernel_form =
    std::contiguous_iterator<It> &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&> &&
    (vector_key<std::iter_value_t<It>> || float_key<std::iter_value_t<It>> ||
     integer_tuple<std::iter_value_t<It>>) &&
    std::same_as<Proj, std::identity> &&
    (plain_less<Comp, std::iter_value_t<It>> || plain_greater<Comp, std::iter_value_t<It>>);
// clang-format on

// Contiguous floating-point keys under `<` or `>`, unprojected, volatile
// ones too: where the kernels do not sort them (constant evaluation,
// volatile keys), they are compared by their ordered bits, so that such a
// sort gives the order the kernels give.
// clang-format off
template <class It, class Comp, class Proj>
concept float_form =
    std::contiguous_iterator<It> &&
    float_key<std::iter_value_t<It>> &&
    std::same_as<Proj, std::identity> &&
    (plain_less<Comp, std::iter_value_t<It>> || plain_greater<Comp, std::iter_value_t<It>>);
// clang-format on

// Strings of bytes under their own `<` or `>`, unprojected: at run time
// they are compared by byte_string_order, which gives the same answers.
// clang-format off
template <class It, class Comp, class Proj>
concept string_form =
    byte_string<std::iter_value_t<It>> &&
    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&> &&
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

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_TRAITS_HPP
