// SPDX-License-Identifier: BSL-1.0
// What the sorts ask of their arguments: the default comparison and the
// concept that admits an iterator, a comparison and a projection.
#ifndef SEQUENCE_ALGORITHMS_SORT_CONCEPTS_HPP
#define SEQUENCE_ALGORITHMS_SORT_CONCEPTS_HPP

#include <concepts>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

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

namespace detail {
// What the default comparison's check looks at: the projected element under
// `less`, and under any other comparison a type that has `<`, so that the
// check holds. A type rather than a disjunction: for a failed disjunction
// GCC reports only that no operand held, not which expression failed.
struct has_less_anyway {
  friend bool operator<(const has_less_anyway&, const has_less_anyway&);
};
template <class Comp, class T>
using less_checked = std::conditional_t<std::same_as<Comp, less>, T, has_less_anyway>;
}  // namespace detail

// A comparison that the sort can call on two projected elements, in every
// order and value category, as a strict weak order: std's concept under a
// name that says what a failed check means.
template <class Comp, class It, class Proj>
concept comparison_takes_the_elements =
    std::indirect_strict_weak_order<Comp, std::projected<It, Proj>>;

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
    has_operator_less<detail::less_checked<Comp, std::indirect_result_t<Proj&, It>>> &&
    comparison_takes_the_elements<Comp, It, Proj>;
// clang-format on

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_SORT_CONCEPTS_HPP
