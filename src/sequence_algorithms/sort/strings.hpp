// SPDX-License-Identifier: BSL-1.0
// Strings of bytes under their own `<` or `>`, compared a word at a time.
#ifndef SEQUENCE_ALGORITHMS_SORT_STRINGS_HPP
#define SEQUENCE_ALGORITHMS_SORT_STRINGS_HPP

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace sequence_algorithms::detail {

// Characters that std::char_traits compares as unsigned bytes, as memcmp
// does: char's traits by the standard's rule, char8_t and unsigned char
// since they are unsigned bytes themselves.
template <class C>
concept byte_char =
    std::same_as<C, char> || std::same_as<C, char8_t> || std::same_as<C, unsigned char>;

// The strings and views of such characters under the standard traits,
// whose `<` is their bytes' order, then their lengths'.
template <class T>
inline constexpr bool byte_string = false;
template <byte_char C, class A>
inline constexpr bool byte_string<std::basic_string<C, std::char_traits<C>, A>> = true;
template <byte_char C>
inline constexpr bool byte_string<std::basic_string_view<C, std::char_traits<C>>> = true;

// The 8 bytes at p as one integer, the first byte the most significant, so
// that comparing two such integers compares the bytes in memcmp's order.
// GCC 12 does not see a byte swap in the portable loop, hence the builtin.
inline std::uint64_t big_endian_word(const void* p) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
#if defined(__GNUC__)
    return __builtin_bswap64(w);
#else
    w = (w & 0x00FF00FF00FF00FFULL) << 8 | (w >> 8 & 0x00FF00FF00FF00FFULL);
    w = (w & 0x0000FFFF0000FFFFULL) << 16 | (w >> 16 & 0x0000FFFF0000FFFFULL);
    return w << 32 | w >> 32;
#endif
  } else {
    unsigned char b[8];
    std::memcpy(b, p, 8);
    std::uint64_t w = 0;
    for (const unsigned char c : b) w = w << 8U | c;
    return w;
  }
}

// The bytes of a string, as unsigned bytes.
template <class S>
const unsigned char* bytes_of(const S& s) noexcept {
  return static_cast<const unsigned char*>(static_cast<const void*>(s.data()));
}

// `<` of byte strings (`>` if `down`), the same answer as theirs. If
// `skips`, they all begin with the same `skip` bytes, which cannot decide
// and are not read; else `skip` is not read, and strings that share
// nothing pay no offsets. Most pairs of strings that a sort compares differ within the next
// 8 bytes, which one comparison of two words decides; the rest go to
// memcmp. The string's own comparison is a memcmp call whatever the
// strings, from their first byte, and then a comparison of the lengths.
template <bool down, bool skips>
struct byte_string_order {
  std::size_t skip = 0;

  template <class S>
  bool before(const S& a, const S& b) const noexcept {
    const std::size_t from = skips ? skip : 0;
    const std::size_t m = a.size() - from;
    const std::size_t k = b.size() - from;
    const std::size_t n = m < k ? m : k;
    const unsigned char* const p = bytes_of(a) + from;
    const unsigned char* const q = bytes_of(b) + from;
    if (n >= 8) {
      const std::uint64_t x = big_endian_word(p);
      const std::uint64_t y = big_endian_word(q);
      if (x != y) return x < y;
      const int c = std::memcmp(p + 8, q + 8, n - 8);
      return c != 0 ? c < 0 : m < k;
    }
    const int c = n == 0 ? 0 : std::memcmp(p, q, n);
    return c != 0 ? c < 0 : m < k;
  }
  template <class S>
  bool operator()(const S& a, const S& b) const noexcept {
    if constexpr (down) {
      return before(b, a);
    } else {
      return before(a, b);
    }
  }
};

// The length of the prefix that every string of [begin, end) begins with,
// found against the first a word at a time. Paths and addresses share a
// root, and a sort that knows it compares from there. On strings that
// share nothing the scan stops after a few of them.
template <class It>
std::size_t shared_prefix(It begin, It end) noexcept {
  const unsigned char* const p = bytes_of(*begin);
  std::size_t shared = (*begin).size();
  for (It it = begin + 1; it != end && shared != 0; ++it) {
    const unsigned char* const q = bytes_of(*it);
    const std::size_t n = shared < (*it).size() ? shared : (*it).size();
    std::size_t i = 0;
    while (i + 8 <= n && big_endian_word(p + i) == big_endian_word(q + i)) i += 8;
    while (i < n && p[i] == q[i]) ++i;
    shared = i;
  }
  return shared;
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_STRINGS_HPP
