// SPDX-License-Identifier: BSL-1.0
// displaying: writes a range as lines of values, a fixed number a line.
#ifndef SEQUENCE_ALGORITHMS_LISTING_HPP
#define SEQUENCE_ALGORITHMS_LISTING_HPP

#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <locale>
#include <ostream>
#include <ranges>
#include <type_traits>

namespace sequence_algorithms {

template <class It>
concept listable_iterator = std::input_iterator<It> &&
    requires(std::ostream& out, std::iter_reference_t<It> v) {
  out << v;
};

namespace detail {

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
template <class It, class S>
void list_streamed(std::ostream& out, It begin, S end, std::int64_t width) {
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

// Magnitudes below this have at most eight digits, one 8-byte word of them.
inline constexpr std::uint32_t word_limit = 100000000;

// The decimal digits of 0 ... 99, two characters each.
inline constexpr char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The four decimal digits of 0 ... 9999, as the bytes of a 32-bit word with
// the most significant digit in the lowest byte (first in memory on a
// little-endian machine). The bytes hold 0 ... 9, not characters, so that
// leading zeros are zero bytes a bit count can find. Its 40 KB buy one
// lookup where splitting the digits in a word takes a dozen
// multiplications, shifts and masks per four digits, and the listing is
// bound by the work per value, not by the cache. The table is filled at the
// first listing, in about ten microseconds: as a constant it would be
// evaluated by every compile that includes this header, at a tenth of a
// second each.
struct digit_quads {
  std::uint32_t quads[10000];

  static const digit_quads& table() {
    static const digit_quads filled = fill();
    return filled;
  }

  // Not constexpr, so that no compiler tries the table as a constant.
  static digit_quads fill() {
    digit_quads q;
    for (std::uint32_t i = 0; i < 10000; ++i) {
      q.quads[i] = (i / 1000) | (i / 100 % 10) << 8 | (i / 10 % 10) << 16 | (i % 10) << 24;
    }
    return q;
  }

  // The eight decimal digits of v < word_limit as the bytes of a word.
  std::uint64_t digits8(std::uint32_t v) const {
    return quads[v / 10000] | std::uint64_t{quads[v % 10000]} << 32;
  }
};

// A value taken apart for write_decimal: its sign, its magnitude and, when
// that is below word_limit, its digits. Taking a value apart reads the
// tables and stores nothing, so the listing can do it one value ahead.
// to_decimal and write_decimal are declared inline, so that they are
// inlined into the listing's loop and their results stay in registers.
template <class U>
struct decimal {
  U magnitude;
  std::uint64_t digits;  // digits8(magnitude) if magnitude < word_limit
  bool negative;
};

// Takes v apart for write_decimal.
template <class T>
inline decimal<std::make_unsigned_t<T>> to_decimal(T v, const digit_quads& digits) {
  using U = std::make_unsigned_t<T>;
  decimal<U> d{static_cast<U>(v), 0, false};
  if constexpr (std::is_signed_v<T>) {
    // Branch-free, so that mixed signs cost no mispredictions; unsigned
    // negation gives the magnitude of the most negative value too.
    d.negative = v < 0;
    if (d.negative) d.magnitude = static_cast<U>(U{0} - d.magnitude);
  }
  if constexpr (std::endian::native == std::endian::little) {
    if (d.magnitude < word_limit) [[likely]] {
      d.digits = digits.digits8(static_cast<std::uint32_t>(d.magnitude));
    }
  }
  return d;
}

// Writes m >= word_limit in decimal at out and returns the end of the text.
template <class U>
char* write_wide(char* out, U m, const digit_quads& digits) {
  if constexpr (sizeof(U) <= sizeof(std::uint32_t)) {
    constexpr std::uint64_t zeros = 0x3030303030303030;           // '0' in every byte
    const auto top = static_cast<std::uint32_t>(m / word_limit);  // at most 42
    if (top >= 10) {
      std::memcpy(out, digit_pairs + std::size_t{2} * top, 2);
      out += 2;
    } else {
      *out++ = static_cast<char>('0' + top);
    }
    const std::uint64_t w = digits.digits8(static_cast<std::uint32_t>(m % word_limit)) + zeros;
    std::memcpy(out, &w, 8);
    return out + 8;
  } else {
    return std::to_chars(out, out + value_room, m).ptr;
  }
}

// Writes the value d was taken from in decimal at out, as `<<` prints it
// with default formatting, and returns the end of the text. Up to
// value_room bytes may be written: below word_limit, a whole word whose
// bytes past the digits are scratch (the caller keeps that room and later
// overwrites them). Leading zeros are dropped by a shift, so there is no
// loop over the digits and no branch on their count below word_limit.
template <class U>
inline char* write_decimal(char* out, const decimal<U>& d, const digit_quads& digits) {
  // Branch-free, as in to_decimal.
  *out = '-';
  out += d.negative;
  if constexpr (std::endian::native == std::endian::little) {
    if (d.magnitude >= word_limit) [[unlikely]]
      return write_wide(out, d.magnitude, digits);
    constexpr std::uint64_t zeros = 0x3030303030303030;  // '0' in every byte
    // Leading zeros are the zero bytes at the low end; the last digit always
    // stays. `skip` counts them in bits, a multiple of 8.
    const unsigned skip =
        static_cast<unsigned>(std::countr_zero(d.digits | (std::uint64_t{1} << 56))) & ~7u;
    const std::uint64_t w = (d.digits + zeros) >> skip;
    std::memcpy(out, &w, 8);
    return out + 8 - skip / 8;
  } else {
    return std::to_chars(out, out + value_room, d.magnitude).ptr;
  }
}

// Values formatted per round, at most; each round checks the buffer's room
// once, for this many of the widest values.
inline constexpr std::ptrdiff_t list_batch = 64;

// Bytes a round may write: the widest value and its separator, list_batch
// times.
inline constexpr std::ptrdiff_t round_room = list_batch * (value_room + 1);

// The text is formatted into a buffer on the stack and handed to the
// stream in blocks: one write per block instead of one formatted insertion
// per value. The buffer is small enough to keep every public function's
// frame well within a small thread stack; how the stream passes the blocks
// on to the system is the stream's own business (the program gives
// standard output a large buffer for that).
inline constexpr std::size_t stack_buffer_size = 4096;
static_assert(round_room <= static_cast<std::ptrdiff_t>(stack_buffer_size));

// Same bytes as list_streamed for decimal integers, formatted without the
// stream. Each round takes at most list_batch values and never crosses a
// line end, so a value is followed by a space and only the round's last
// one may need a line feed instead. Values are read straight from the
// range, not staged in a local array, whose reloads would wait on the
// stores of text before them.
template <class It, class S>
void list_integers(std::ostream& out, It begin, S end, std::int64_t width) {
  using T = std::iter_value_t<It>;
  const digit_quads& digits = digit_quads::table();
  char buf[stack_buffer_size];
  char* const buf_end = buf + sizeof buf;
  char* pos = buf;
  std::int64_t left = width;  // values still to come on this line
  while (begin != end) {
    std::ptrdiff_t n = list_batch;
    if (width != 0 && left < n) n = left;  // both are 64-bit on every target
    if (buf_end - pos < round_room) {
      if (!out.write(buf, pos - buf)) return;
      pos = buf;
    }
    // Each value is taken apart before the text of the one before it is
    // stored, so that its table reads need not wait behind that store and
    // the values overlap instead of going through one at a time.
    constexpr bool sized = std::sized_sentinel_for<S, It>;
    if constexpr (sized) {
      if (end - begin < n) n = static_cast<std::ptrdiff_t>(end - begin);
    }
    auto ahead = to_decimal(static_cast<T>(*begin), digits);
    std::ptrdiff_t got = 1;
    for (++begin; got < n && (sized || begin != end); ++got, ++begin) {
      const auto current = ahead;
      ahead = to_decimal(static_cast<T>(*begin), digits);
      pos = write_decimal(pos, current, digits);
      *pos++ = ' ';
    }
    pos = write_decimal(pos, ahead, digits);
    *pos++ = ' ';
    assert(pos <= buf_end && "a round wrote more than the room it checked for");
    if (width != 0 && (left -= got) == 0) {
      pos[-1] = '\n';
      left = width;
    }
  }
  if (pos != buf) out.write(buf, pos - buf);
}

// displaying's overloads: to a stream or to standard output, iterators or a
// range.
struct displaying_fn {
  // Writes [begin, end) to `out`, each value followed by one separator: a
  // line feed after every per_line-th value, a space otherwise; then a final
  // line feed and a flush. A per_line of 0 keeps every value on one line.
  // end may be a sentinel of begin's.
  template <listable_iterator It, std::sentinel_for<It> S>
  void operator()(std::ostream& out, It begin, S end, int per_line) const {
    const std::int64_t width = line_width(per_line);
    using T = std::iter_value_t<It>;
    if constexpr (decimal_integer<T>) {
      if (plain_decimal(out)) {
        list_integers(out, begin, end, width);
      } else {
        list_streamed(out, begin, end, width);
      }
    } else {
      list_streamed(out, begin, end, width);
    }
    out.put('\n');
    out.flush();
  }

  // To standard output.
  template <listable_iterator It, std::sentinel_for<It> S>
  void operator()(It begin, S end, int per_line) const {
    (*this)(std::cout, begin, end, per_line);
  }

  // A range, to `out` or to standard output.
  template <std::ranges::input_range R>
  requires listable_iterator<std::ranges::iterator_t<R>>
  void operator()(std::ostream& out, R&& r, int per_line) const {
    (*this)(out, std::ranges::begin(r), std::ranges::end(r), per_line);
  }
  template <std::ranges::input_range R>
  requires listable_iterator<std::ranges::iterator_t<R>>
  void operator()(R&& r, int per_line) const {
    (*this)(std::cout, std::ranges::begin(r), std::ranges::end(r), per_line);
  }
};

}  // namespace detail

// displaying(out, begin, end, per_line), displaying(begin, end, per_line),
// displaying(out, range, per_line), displaying(range, per_line): the values,
// per_line a line, to `out` or to standard output.
struct displaying_fn : detail::displaying_fn {};  // the type a compiler's message names
inline constexpr displaying_fn displaying{};

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_LISTING_HPP
