// displaying: writes a range as lines of values, a fixed number a line.
#ifndef SEQUENCE_ALGORITHMS_LISTING_HPP
#define SEQUENCE_ALGORITHMS_LISTING_HPP

#include <array>
#include <bit>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <locale>
#include <ostream>
#include <type_traits>

namespace sequence_algorithms {

template <class It>
concept listable_iterator = std::input_iterator<It> &&
    requires(std::ostream& out, std::iter_reference_t<It> v) {
  out << v;
};

namespace detail {

// Output is formatted into this stack buffer and handed to the stream in
// blocks: one write per block instead of one formatted insertion per value.
inline constexpr std::size_t list_buffer_size = std::size_t{16} * 1024;

// Integer types that `<<` prints as decimal numbers; character types and
// bool print otherwise and take the stream path.
template <class T>
concept decimal_integer = std::integral<T> && sizeof(T) <= 8 && !std::same_as<T, bool> &&
                          !std::same_as<T, char> && !std::same_as<T, signed char> &&
                          !std::same_as<T, unsigned char> && !std::same_as<T, wchar_t> &&
                          !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                          !std::same_as<T, char32_t>;

// True when `out << v` for an integer would print exactly what std::to_chars
// prints: decimal, no sign for positives, no padding, no digit grouping.
inline bool plain_decimal(const std::ostream& out) {
  const auto flags = out.flags();
  if ((flags & std::ios_base::basefield) != std::ios_base::dec ||
      (flags & (std::ios_base::showpos | std::ios_base::showbase)) != 0 || out.width() != 0) {
    return false;
  }
  const std::locale loc = out.getloc();
  return !std::has_facet<std::numpunct<char>>(loc) ||
         std::use_facet<std::numpunct<char>>(loc).grouping().empty();
}

// Lines break after every `per_line` values. The break falls where
// (p + 1) % per_line == 0 for the 0-based position p, so a negative width
// acts as its magnitude; a width of 0 never breaks the line.
inline std::int64_t line_width(int per_line) {
  const std::int64_t w = per_line;
  return w < 0 ? -w : w;
}

// Writes [begin, end) through `out << value`, one separator after each value.
template <class It>
void list_streamed(std::ostream& out, It begin, It end, std::int64_t width) {
  std::int64_t left = width;
  for (; begin != end && out; ++begin) {
    out << *begin;
    if (--left == 0) {
      out.put('\n');
      left = width;
    } else {
      out.put(' ');
    }
  }
}

// Bytes write_decimal may write for one value: a sign and 20 digits through
// std::to_chars; at most a sign, two digits and one 8-byte word of digits
// and scratch on the word path.
inline constexpr std::size_t value_room = 21;

// The decimal digits of 0 ... 99, two characters each.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The four decimal digits of 0 ... 9999, as the bytes of a 32-bit word with
// the most significant digit in the lowest byte (first in memory on a
// little-endian machine). The bytes hold 0 ... 9, not characters, so that
// leading zeros are zero bytes a bit count can find. 40 KB: one lookup does
// the work of a dozen multiplications, shifts and masks per four digits; it
// cut the listing's time by a third against splitting the digits in a word.
inline constexpr auto digit_quads = [] {
  std::array<std::uint32_t, 10000> quads{};
  for (std::uint32_t i = 0; i < 10000; ++i) {
    quads[i] = (i / 1000) | (i / 100 % 10) << 8 | (i / 10 % 10) << 16 | (i % 10) << 24;
  }
  return quads;
}();

// The eight decimal digits of v < 10^8 as the bytes of a word, laid out as
// in digit_quads.
inline std::uint64_t digits8(std::uint32_t v) {
  return digit_quads[v / 10000] | std::uint64_t{digit_quads[v % 10000]} << 32;
}

// Writes v in decimal at out, plus up to 7 bytes of scratch after the
// digits (the caller keeps that room and later overwrites them); returns the
// end of the digits. Leading zeros are dropped by a shift, so there is no
// loop over the digits and no branch on their count below 10^8.
inline char* write_u32(char* out, std::uint32_t v) {
  constexpr std::uint64_t zeros = 0x3030303030303030;  // '0' in every byte
  if (v >= 100000000) [[unlikely]] {
    const std::uint32_t top = v / 100000000;  // at most 42
    if (top >= 10) {
      std::memcpy(out, digit_pairs + std::size_t{2} * top, 2);
      out += 2;
    } else {
      *out++ = static_cast<char>('0' + top);
    }
    const std::uint64_t w = digits8(v % 100000000) + zeros;
    std::memcpy(out, &w, 8);
    return out + 8;
  }
  const std::uint64_t d = digits8(v);
  // Leading zeros are the zero bytes at the low end; the last digit always
  // stays. `skip` counts them in bits, a multiple of 8.
  const int skip = std::countr_zero(d | (std::uint64_t{1} << 56)) & ~7;
  const std::uint64_t w = (d + zeros) >> skip;
  std::memcpy(out, &w, 8);
  return out + 8 - skip / 8;
}

// Writes v in decimal at out, as `<<` prints it with default formatting,
// and returns the end of the text; up to value_room bytes may be written.
// 64-bit values below 10^8 in magnitude, the common case, take the 32-bit
// path too.
template <class T>
char* write_decimal(char* out, T v) {
  if constexpr (std::endian::native == std::endian::little) {
    using U = std::make_unsigned_t<T>;
    auto magnitude = static_cast<U>(v);
    if constexpr (std::is_signed_v<T>) {
      // Branch-free, so that mixed signs cost no mispredictions; unsigned
      // negation gives the magnitude of the most negative value too.
      *out = '-';
      out += v < 0;
      if (v < 0) magnitude = static_cast<U>(U{0} - magnitude);
    }
    if constexpr (sizeof(T) <= sizeof(std::uint32_t)) {
      return write_u32(out, static_cast<std::uint32_t>(magnitude));
    } else {
      if (magnitude < 100000000) return write_u32(out, static_cast<std::uint32_t>(magnitude));
      return std::to_chars(out, out + value_room, magnitude).ptr;
    }
  } else {
    return std::to_chars(out, out + value_room, v).ptr;
  }
}

// Values read from the range per round of formatting. Each round first
// copies its values into a local array, then formats from there: with the
// reads of a large range in the same loop as the length-dependent stores,
// the listing ran at half the speed (measured at 10^7 values), so the two
// are kept apart.
inline constexpr std::ptrdiff_t list_batch = 64;

// Same bytes as list_streamed for decimal integers, formatted without the
// stream. Each round takes at most list_batch values and never crosses a
// line end, so a value is followed by a space and only the round's last
// one may need a line feed instead.
template <class It>
void list_integers(std::ostream& out, It begin, It end, std::int64_t width) {
  using T = std::iter_value_t<It>;
  constexpr std::ptrdiff_t longest = value_room + 1;  // and the separator
  char buf[list_buffer_size];
  T values[list_batch];
  char* pos = buf;
  std::int64_t left = width;  // values still to come on this line
  while (begin != end) {
    std::ptrdiff_t n = list_batch;
    if (width != 0 && left < n) n = static_cast<std::ptrdiff_t>(left);
    if (buf + sizeof buf - pos < n * longest) {
      if (!out.write(buf, pos - buf)) return;
      pos = buf;
    }
    std::ptrdiff_t got = 0;
    for (; got < n && begin != end; ++got, ++begin) values[got] = *begin;
    for (std::ptrdiff_t i = 0; i < got; ++i) {
      pos = write_decimal(pos, values[i]);
      *pos++ = ' ';
    }
    if (width != 0 && (left -= got) == 0) {
      pos[-1] = '\n';
      left = width;
    }
  }
  if (pos != buf) out.write(buf, pos - buf);
}

}  // namespace detail

// Writes [begin, end) to `out`, each value followed by one separator: a line
// feed after every per_line-th value, a space otherwise; then a final line
// feed and a flush. A per_line of 0 keeps every value on one line.
template <listable_iterator It>
void displaying(std::ostream& out, It begin, It end, int per_line) {
  const std::int64_t width = detail::line_width(per_line);
  using T = std::iter_value_t<It>;
  if constexpr (detail::decimal_integer<T>) {
    if (detail::plain_decimal(out)) {
      detail::list_integers(out, begin, end, width);
    } else {
      detail::list_streamed(out, begin, end, width);
    }
  } else {
    detail::list_streamed(out, begin, end, width);
  }
  out.put('\n');
  out.flush();
}

// Writes [begin, end) to standard output as displaying(out, ...) does.
template <listable_iterator It>
void displaying(It begin, It end, int per_line) {
  displaying(std::cout, begin, end, per_line);
}

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_LISTING_HPP
