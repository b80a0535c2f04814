// SPDX-License-Identifier: BSL-1.0
// An iterator whose difference type is narrower than std::ptrdiff_t, seen
// through one whose difference type is std::ptrdiff_t. The concepts admit
// any signed integer difference type, int8_t included; arithmetic on such a
// type is done in int, and the sort's counts, offsets and constants would
// each need a conversion back. Sorting through this view needs none: a
// range's size fits its own difference type, so every count does.
#ifndef SEQUENCE_ALGORITHMS_SORT_WIDENED_HPP
#define SEQUENCE_ALGORITHMS_SORT_WIDENED_HPP

#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>

namespace sequence_algorithms::detail {

template <class It>
concept narrow_difference = sizeof(std::iter_difference_t<It>) < sizeof(std::ptrdiff_t);

// It, with std::ptrdiff_t differences. Reading, writing, moving and
// swapping go to It's own operations, customisations included, and it is
// contiguous where It is, so the fast paths see through it.
template <std::random_access_iterator It>
class widened {
  using D = std::iter_difference_t<It>;

 public:
  using value_type = std::iter_value_t<It>;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::random_access_iterator_tag;
  using iterator_concept =
      std::conditional_t<std::contiguous_iterator<It>, std::contiguous_iterator_tag,
                         std::random_access_iterator_tag>;

  constexpr widened() = default;
  constexpr explicit widened(It it) : it_(std::move(it)) {}

  constexpr std::iter_reference_t<It> operator*() const { return *it_; }
  constexpr auto operator->() const requires std::contiguous_iterator<It> {
    return std::to_address(it_);
  }
  constexpr std::iter_reference_t<It> operator[](std::ptrdiff_t n) const {
    return it_[static_cast<D>(n)];
  }

  constexpr widened& operator++() {
    ++it_;
    return *this;
  }
  constexpr widened operator++(int) { return widened(it_++); }
  constexpr widened& operator--() {
    --it_;
    return *this;
  }
  constexpr widened operator--(int) { return widened(it_--); }
  constexpr widened& operator+=(std::ptrdiff_t n) {
    it_ += static_cast<D>(n);
    return *this;
  }
  constexpr widened& operator-=(std::ptrdiff_t n) {
    it_ -= static_cast<D>(n);
    return *this;
  }
  friend constexpr widened operator+(widened i, std::ptrdiff_t n) { return i += n; }
  friend constexpr widened operator+(std::ptrdiff_t n, widened i) { return i += n; }
  friend constexpr widened operator-(widened i, std::ptrdiff_t n) { return i -= n; }
  friend constexpr std::ptrdiff_t operator-(const widened& a, const widened& b) {
    return a.it_ - b.it_;
  }

  friend constexpr bool operator==(const widened& a, const widened& b) { return a.it_ == b.it_; }
  friend constexpr bool operator<(const widened& a, const widened& b) { return a.it_ < b.it_; }
  friend constexpr bool operator>(const widened& a, const widened& b) { return b.it_ < a.it_; }
  friend constexpr bool operator<=(const widened& a, const widened& b) { return !(b.it_ < a.it_); }
  friend constexpr bool operator>=(const widened& a, const widened& b) { return !(a.it_ < b.it_); }

  friend constexpr decltype(auto) iter_move(const widened& i) noexcept(
      noexcept(std::ranges::iter_move(i.it_))) {
    return std::ranges::iter_move(i.it_);
  }
  friend constexpr void iter_swap(const widened& a, const widened& b) noexcept(
      noexcept(std::ranges::iter_swap(a.it_, b.it_))) {
    std::ranges::iter_swap(a.it_, b.it_);
  }

 private:
  It it_{};
};

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_WIDENED_HPP
