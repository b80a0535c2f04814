// SPDX-License-Identifier: BSL-1.0
// Keys mapped onto integers of the same order: integers under `>`
// complemented, floating-point keys as their bits, pairs of integers as
// one integer twice as wide.
#ifndef SEQUENCE_ALGORITHMS_SORT_KEYS_HPP
#define SEQUENCE_ALGORITHMS_SORT_KEYS_HPP

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace sequence_algorithms::detail {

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
  static constexpr U to(U bits) {
    const auto negative = static_cast<U>(U{0} - (bits >> (8 * sizeof(U) - 1)));
    U key = static_cast<U>(static_cast<U>(bits ^ (negative | sign)) - below_numbers);
    if constexpr (down) key = key <= top ? static_cast<U>(top - key) : key;
    return key;
  }
  template <bool down>
  static constexpr U from(U key) {
    if constexpr (down) key = key <= top ? static_cast<U>(top - key) : key;
    key = static_cast<U>(key + below_numbers);
    const auto positive = static_cast<U>((key >> (8 * sizeof(U) - 1)) - 1U);
    return static_cast<U>(key ^ (positive | sign));
  }
};

// Compares floats as their keys under ordered_bits compare: the order the
// kernel forms sort floats in, for the ranges that cannot be mapped in
// place (constant evaluation, volatile elements). Equal
// keys have equal bits, so the result is the mapped sort's, bit for bit.
template <bool down>
struct ordered_float_less {
  template <float_key T>
  static constexpr float_bits<T> key(T x) {
    return ordered_bits<float_bits<T>>::template to<down>(std::bit_cast<float_bits<T>>(x));
  }
  template <class A, class B>
  constexpr bool operator()(const A& a, const B& b) const {
    const std::remove_cv_t<A> x = a;
    const std::remove_cv_t<B> y = b;
    return key(x) < key(y);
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

// A std::pair of two integers of one size, 1 to 4 bytes, with nothing
// between or after them, on a machine that stores integers little-endian
// (as every target of the vector code does): its bytes are one unsigned
// integer of twice a member's width. Its copy constructor and destructor
// are trivial (its assignment need not be), so memmove may begin a pair's
// lifetime in bytes as it does an integer's.
// clang-format off
template <class T>
inline constexpr bool integer_pair = false;
template <class A, class B>
inline constexpr bool integer_pair<std::pair<A, B>> =
    std::integral<A> && std::integral<B> && !std::same_as<A, bool> && !std::same_as<B, bool> &&
    sizeof(A) == sizeof(B) && sizeof(A) <= 4 && sizeof(std::pair<A, B>) == 2 * sizeof(A) &&
    std::is_trivially_copy_constructible_v<std::pair<A, B>> &&
    std::is_trivially_destructible_v<std::pair<A, B>> &&
    std::endian::native == std::endian::little;
// clang-format on

// The unsigned integer as wide as such a pair.
template <class P>
using pair_bits =
    std::conditional_t<sizeof(P) == 8, std::uint64_t,
                       std::conditional_t<sizeof(P) == 4, std::uint32_t, std::uint16_t>>;

// The order-preserving map of such a pair's bits onto its unsigned integer,
// and back. `<` on pairs orders by the first member, then the second: so
// the first member's bits go above the second's (the bytes hold them the
// other way round), and a signed member's sign bit is flipped, which orders
// it as an unsigned integer. Equal pairs have equal keys, and the map is a
// bijection, so the sort by keys gives the pairs std::sort gives.
template <class P>
struct pair_order {
  using U = pair_bits<P>;
  static constexpr int half = 4 * static_cast<int>(sizeof(P));  // bits of one member
  static constexpr U flip =
      static_cast<U>((std::is_signed_v<typename P::first_type> ? U{1} << (2 * half - 1) : U{0}) |
                     (std::is_signed_v<typename P::second_type> ? U{1} << (half - 1) : U{0}));
  static constexpr U to(U bits) { return static_cast<U>(std::rotl(bits, half) ^ flip); }
  static constexpr U from(U key) { return std::rotr(static_cast<U>(key ^ flip), half); }
};

// Replaces the pairs [a, a + n) by their keys under pair_order, in the same
// storage, and returns the keys; as to_ordered_bits does for floats.
template <class P>
pair_bits<P>* to_pair_keys(P* a, std::ptrdiff_t n) {
  using U = pair_bits<P>;
  // Through void*: a pair's assignment is not trivial, and memmove assigns nothing.
  void* const bytes = a;
  auto* const keys =
      static_cast<U*>(std::memmove(bytes, bytes, static_cast<std::size_t>(n) * sizeof(P)));
  for (std::ptrdiff_t i = 0; i < n; ++i) keys[i] = pair_order<P>::to(keys[i]);
  return keys;
}

// The inverse: the keys [keys, keys + n) back to the pairs they stand for.
template <class P>
void from_pair_keys(pair_bits<P>* keys, std::ptrdiff_t n) {
  for (std::ptrdiff_t i = 0; i < n; ++i) keys[i] = pair_order<P>::from(keys[i]);
  std::memmove(keys, keys, static_cast<std::size_t>(n) * sizeof(P));
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_KEYS_HPP
