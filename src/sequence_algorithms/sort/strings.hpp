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

// The bytes [from, from + 8) of the string p[0, size), size >= from, as
// big_endian_word reads them, the bytes past its end read as zeros. A
// string shorter than that ends within the word: its word is then read to
// its end and shifted up, one load where the string has 8 bytes, since
// the bytes before `from` are the string's own; only a string shorter than
// a word is copied byte by byte. A zero past the end orders as the end
// does: a string whose word differs from another's by such a zero is the
// shorter, and a prefix of the other, so the words' order is the strings'.
inline std::uint64_t word_at(const unsigned char* p, std::size_t size, std::size_t from) noexcept {
  if (size >= 8) [[likely]] {
    // Without a branch on the length, which strings of mixed lengths
    // would mispredict: the shift is 64 bits, in two steps, for a
    // string that ends at `from`.
    const std::size_t at = from < size - 8 ? from : size - 8;
    const std::size_t shift = 8 * (from - at);
    return big_endian_word(p + at) << (shift / 2) << (shift - shift / 2);
  }
  // An empty view may have no bytes at all, not even an address.
  if (size == from) return 0;
  unsigned char b[8] = {};
  std::memcpy(b, p + from, size - from);
  return big_endian_word(b);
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

  std::size_t from() const noexcept { return skips ? skip : 0; }

  // The word of s from which its order is decided, as word_at reads it.
  template <class S>
  std::uint64_t word(const S& s) const noexcept {
    return word_at(bytes_of(s), s.size(), from());
  }

  // Inlined, with its rare tail out of line: GCC 12 called it otherwise,
  // and views of 10^4 strings sorted 27% slower for the call.
  template <class S>
  [[gnu::always_inline]] bool before(const S& a, const S& b) const noexcept {
    const std::uint64_t x = word(a);
    const std::uint64_t y = word(b);
    return x != y ? x < y : tied_before(a, b);
  }
  // `before` for strings whose words are equal: their first 8 bytes from
  // the skip, or all of the shorter one's, and zeros past its end.
  template <class S>
  [[gnu::noinline]] bool tied_before(const S& a, const S& b) const noexcept {
    const std::size_t m = a.size() - from();
    const std::size_t k = b.size() - from();
    const std::size_t n = m < k ? m : k;
    if (n <= 8) return m < k;
    const int c = std::memcmp(bytes_of(a) + from() + 8, bytes_of(b) + from() + 8, n - 8);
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
