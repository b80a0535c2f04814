// SPDX-License-Identifier: BSL-1.0
// Keys mapped onto integers of the same order: integers under `>`
// complemented, floating-point keys as their bits, pairs, tuples and arrays
// of integers as one integer of their width.
#ifndef SEQUENCE_ALGORITHMS_SORT_KEYS_HPP
#define SEQUENCE_ALGORITHMS_SORT_KEYS_HPP

#include <array>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <tuple>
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

// Values that `<` orders member by member, first to last: std::pair,
// std::tuple and std::array.
template <class T>
inline constexpr bool member_ordered = false;
template <class A, class B>
inline constexpr bool member_ordered<std::pair<A, B>> = true;
template <class... M>
inline constexpr bool member_ordered<std::tuple<M...>> = true;
template <class M, std::size_t n>
inline constexpr bool member_ordered<std::array<M, n>> = true;

// Integers that a tuple's `<` compares as numbers: not bool.
template <class M>
concept integer_member = std::integral<M> && !std::same_as<std::remove_cv_t<M>, bool>;

// Whether every member of T is such an integer and the members fill T's
// bytes, with nothing between or after them.
template <class T, std::size_t... i>
constexpr bool packed_integers(std::index_sequence<i...> /*members*/) {
  return sizeof...(i) >= 1 && (integer_member<std::tuple_element_t<i, T>> && ...) &&
         (sizeof(std::tuple_element_t<i, T>) + ...) == sizeof(T);
}

// A pair, tuple or array of integers that fill 2, 4 or 8 bytes, on a
// machine that stores integers little-endian (as every target of the vector
// code does): its bytes are one unsigned integer, from which each member's
// bits can be taken. Its copy constructor and destructor are trivial (its
// assignment need not be), so memmove may begin its lifetime in bytes as it
// does an integer's.
// clang-format off
template <class T>
concept integer_tuple =
    member_ordered<T> &&
    packed_integers<T>(std::make_index_sequence<std::tuple_size_v<T>>{}) &&
    (sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8) &&
    std::is_trivially_copy_constructible_v<T> &&
    std::is_trivially_destructible_v<T> &&
    std::endian::native == std::endian::little;
// clang-format on

// The unsigned integer as wide as such a tuple.
template <class T>
using tuple_bits =
    std::conditional_t<sizeof(T) == 8, std::uint64_t,
                       std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;

// One member's place in a tuple's key: its bits, masked out of the key
// after a shift down by `shift`, with `sign` flipped.
template <class U>
struct tuple_field {
  int shift;
  U mask;
  U sign;
};

// The fields of T's members, first to last: the first member's bits at the
// top of the key, each later member's below the one before, as `<` orders
// them; a signed member's sign bit flipped, which orders it as an unsigned
// integer.
template <class T, class U, std::size_t... i>
constexpr std::array<tuple_field<U>, sizeof...(i)> tuple_fields(
    std::index_sequence<i...> /*members*/) {
  constexpr std::size_t count = sizeof...(i);
  constexpr std::array<int, count> widths{8 *
                                          static_cast<int>(sizeof(std::tuple_element_t<i, T>))...};
  constexpr std::array<bool, count> signed_ones{std::is_signed_v<std::tuple_element_t<i, T>>...};
  std::array<tuple_field<U>, count> fields{};
  int below = 0;
  for (std::size_t m = count; m-- > 0;) {
    const int w = widths[m];
    const std::uint64_t top = std::uint64_t{1} << (w - 1);
    fields[m] = {below, static_cast<U>(top | (top - 1)),
                 signed_ones[m] ? static_cast<U>(top) : U{0}};
    below += w;
  }
  return fields;
}

// The order-preserving map of such a tuple's bits onto its unsigned integer,
// and back, by the fields above. Where each member lies in the bytes is the
// library's choice (a std::tuple may hold its members last first), so it is
// read off an object, once. Equal tuples have equal keys, and the map is a
// bijection, so the sort by keys gives the tuples std::sort gives.
template <class T>
class tuple_order {
 public:
  using U = tuple_bits<T>;

  tuple_order() : at_(bit_offsets(members{})) {}

  U to(U bits) const {
    U key = 0;
    for (std::size_t m = 0; m < count; ++m) {
      const auto& f = fields[m];
      key = static_cast<U>(key | ((((bits >> at_[m]) & f.mask) ^ f.sign) << f.shift));
    }
    return key;
  }
  U from(U key) const {
    U bits = 0;
    for (std::size_t m = 0; m < count; ++m) {
      const auto& f = fields[m];
      bits = static_cast<U>(bits | ((((key >> f.shift) & f.mask) ^ f.sign) << at_[m]));
    }
    return bits;
  }

 private:
  static constexpr std::size_t count = std::tuple_size_v<T>;
  using members = std::make_index_sequence<count>;
  static constexpr std::array<tuple_field<U>, count> fields = tuple_fields<T, U>(members{});

  // Each member's first bit in the object's bytes, read as one integer.
  template <std::size_t... i>
  static std::array<int, count> bit_offsets(std::index_sequence<i...> /*members*/) {
    const T t{};
    const auto* const base = static_cast<const unsigned char*>(static_cast<const void*>(&t));
    const auto bit_of = [base](const auto& m) {
      const auto* const at = static_cast<const unsigned char*>(static_cast<const void*>(&m));
      return 8 * static_cast<int>(at - base);
    };
    return {bit_of(std::get<i>(t))...};
  }

  std::array<int, count> at_;
};

// Replaces the tuples [a, a + n) by their keys under tuple_order, in the
// same storage, and returns the keys; as to_ordered_bits does for floats.
template <class T>
tuple_bits<T>* to_tuple_keys(T* a, std::ptrdiff_t n, const tuple_order<T>& order) {
  using U = tuple_bits<T>;
  // Through void*: a tuple's assignment need not be trivial, and memmove assigns nothing.
  void* const bytes = a;
  auto* const keys =
      static_cast<U*>(std::memmove(bytes, bytes, static_cast<std::size_t>(n) * sizeof(T)));
  for (std::ptrdiff_t i = 0; i < n; ++i) keys[i] = order.to(keys[i]);
  return keys;
}

// The inverse: the keys [keys, keys + n) back to the tuples they stand for.
template <class T>
void from_tuple_keys(tuple_bits<T>* keys, std::ptrdiff_t n, const tuple_order<T>& order) {
  for (std::ptrdiff_t i = 0; i < n; ++i) keys[i] = order.from(keys[i]);
  std::memmove(keys, keys, static_cast<std::size_t>(n) * sizeof(T));
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_KEYS_HPP
