// Generic sequence algorithms: list a range as lines of values, shuffle it
// uniformly at random, sort it with a partitioning sort that finishes short
// ranges by insertion.
//
// Every algorithm takes a half-open range [begin, end): the listing reads
// it, the shuffle and the sorts rearrange it in place. None allocates.
#ifndef SEQUENCE_ALGORITHMS_HPP
#define SEQUENCE_ALGORITHMS_HPP

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <istream>
#include <iterator>
#include <limits>
#include <locale>
#include <memory>
#include <ostream>
#include <random>
#include <streambuf>
#include <type_traits>
#include <utility>

namespace sequence_algorithms {

// `a < b` is all the sorts ask of an element type: no ==, no >.
template <class T>
concept less_comparable = requires(const std::remove_reference_t<T>& a,
                                   const std::remove_reference_t<T>& b) {
  { a < b } -> std::convertible_to<bool>;
};

// std::permutable, spelled out: libc++ has it only from LLVM 15 on, and the
// Android NDK shipped LLVM 14 up to r25.
template <class It>
concept sortable_iterator =
    std::random_access_iterator<It> && std::indirectly_movable_storable<It, It> &&
    std::indirectly_swappable<It, It> && less_comparable<std::iter_value_t<It>>;

template <class It>
concept listable_iterator = std::input_iterator<It> &&
    requires(std::ostream& out, std::iter_reference_t<It> v) {
  out << v;
};

template <sortable_iterator It>
void insert_sort(It begin, It end);

namespace detail {

// ---------------------------------------------------------------- listing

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

// ---------------------------------------------------------------- shuffle

// Steps of the shuffle whose draws are made, and whose swap targets are
// prefetched, a block ahead of their swaps: enough to keep many cache misses
// in flight, few enough to stay in cache (32 was fastest at 10^7 elements).
inline constexpr std::ptrdiff_t shuffle_lookahead = 32;

// Ranges of at most this many bytes stay in cache, where drawing ahead only
// adds work: the direct loop was about 10% faster up to 10^5 ints.
inline constexpr std::size_t shuffle_direct_bytes = std::size_t{256} * 1024;

// From this many elements on, the shuffle draws std::mt19937's words from a
// copy of its state. Loading, checking and storing the state go through the
// engine's text and cost about 0.35 ms, which the faster words win back
// over some 50,000 steps.
inline constexpr std::ptrdiff_t shuffle_words_min = std::ptrdiff_t{1} << 16;

// Generators whose every output is 32 (or 64) uniform bits, so the output
// can be used as a word without rescaling.
template <class G>
inline constexpr bool whole_words = G::min() == 0 &&
                                    (G::max() == std::numeric_limits<std::uint32_t>::max() ||
                                     G::max() == std::numeric_limits<std::uint64_t>::max());
template <class G>
concept word_generator = std::uniform_random_bit_generator<G> && whole_words<G>;

// Uniform integer over [0, bound], bound >= 0, exactly: every value has the
// same probability whatever the bound.
template <std::signed_integral D, std::uniform_random_bit_generator G>
D bounded(G& g, D bound) {
  assert(bound >= 0);
  using U = std::make_unsigned_t<D>;
  const auto ubound = static_cast<U>(bound);
  if constexpr (!word_generator<G>) {
    return std::uniform_int_distribution<D>(0, bound)(g);
  } else {
    if (ubound <= std::numeric_limits<std::uint32_t>::max() - 1) {
      // Lemire's multiply-and-shift: x * range / 2^32 maps 2^32 words onto
      // [0, range); the words whose low product half falls below
      // 2^32 mod range are the surplus that would bias it and are redrawn.
      const std::uint32_t range = static_cast<std::uint32_t>(ubound) + 1;
      std::uint64_t m = std::uint64_t{static_cast<std::uint32_t>(g())} * range;
      if (static_cast<std::uint32_t>(m) < range) {
        const std::uint32_t surplus = (0u - range) % range;
        while (static_cast<std::uint32_t>(m) < surplus) {
          m = std::uint64_t{static_cast<std::uint32_t>(g())} * range;
        }
      }
      return static_cast<D>(m >> 32);
    } else {
      // Ranges beyond 2^32 - 1 only arise past four billion elements: take
      // words of the bound's bit width and redraw those above it, which
      // happens less than half the time.
      const int bits = std::numeric_limits<U>::digits - std::countl_zero(ubound);
      const std::uint64_t mask = bits >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << bits) - 1;
      for (;;) {
        std::uint64_t w;
        if constexpr (G::max() == std::numeric_limits<std::uint64_t>::max()) {
          w = g();
        } else {
          const std::uint64_t high = g();
          w = (high << 32) | static_cast<std::uint32_t>(g());
        }
        if ((w & mask) <= ubound) return static_cast<D>(w & mask);
      }
    }
  }
}

// Hints the cache to fetch the element an iterator refers to.
template <class It>
void prefetch(It it) {
#if defined(__GNUC__) || defined(__clang__)
  if constexpr (std::is_lvalue_reference_v<std::iter_reference_t<It>>) {
    __builtin_prefetch(std::addressof(*it), 1);
  }
#else
  (void)it;
#endif
}

// Swaps [begin, begin + n) as the shuffle does, drawing each block of
// steps a block ahead of its swaps. On a large range nearly every swap
// target is a cache miss. The draws do not depend on the data, so they are
// made in the same order but early, and each target is prefetched when
// drawn: by the time its swap comes, it is in cache. `cur` holds the draws
// of the steps at k, k - 1, ..., `next` those of the block after; the first
// pass only draws.
template <class It, class G>
void shuffle_ahead(It begin, std::iter_difference_t<It> n, G& g) {
  using D = std::iter_difference_t<It>;
  constexpr D ahead = shuffle_lookahead;
  D blocks[2][ahead];
  D* cur = blocks[0];
  D* next = blocks[1];
  D k = n - 1;
  D cur_count = 0;
  for (;;) {
    const D after = k - cur_count;  // the first step of the next block
    const D next_count = std::min(ahead, after);
    for (D j = 0; j < next_count; ++j) {
      next[j] = bounded(g, after - j);
      prefetch(begin + next[j]);
    }
    for (D j = 0; j < cur_count; ++j) std::ranges::iter_swap(begin + cur[j], begin + (k - j));
    if (next_count == 0) return;
    k = after;
    cur_count = next_count;
    std::swap(cur, next);
  }
}

// ------------------------------------------------- std::mt19937's words

// std::mt19937's recurrence and tempering on 32-bit words: the same words,
// in the same order, as the engine it was loaded from, for less work. The
// standard libraries' engines spend most of their time twisting; libstdc++
// twists 64-bit words (its uint_fast32_t), and GCC compiles that with a
// branch on each word's low bit, which is random and so mispredicted half
// the time. While the engine twists, the shuffle issues no swaps and memory
// sits idle, so on a large range the engine's time adds in full to the
// swaps'. This twist has no branch and vectorises: at 10^7 elements the
// shuffle took 0.7-0.8 times as long with it under GCC and libstdc++ and
// under Clang and libc++, and the same time under Clang and libstdc++.
struct mt19937_words {
  static constexpr std::size_t n = 624;
  static constexpr std::size_t m = 397;
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<std::uint32_t>::max(); }

  result_type operator()() {
    if (p == n) twist();
    std::uint32_t z = x[p++];
    z ^= z >> 11;
    z ^= (z << 7) & 0x9d2c5680u;
    z ^= (z << 15) & 0xefc60000u;
    return z ^ (z >> 18);
  }

  // Replaces the block by the next one, in place, as the engine does: word
  // i is made from words i and i + 1 and word i + m, all of the old block
  // while i + m < n, and of the new one (already made) past that.
  void twist() {
    std::copy(x, x + n, old);
    const auto make = [](std::uint32_t word, std::uint32_t following, std::uint32_t far) {
      const std::uint32_t y = (word & 0x80000000u) | (following & 0x7fffffffu);
      return far ^ (y >> 1) ^ ((0u - (y & 1u)) & 0x9908b0dfu);
    };
    for (std::size_t i = 0; i < n - m; ++i) x[i] = make(x[i], x[i + 1], x[i + m]);
    for (std::size_t i = n - m; i < n - 1; ++i) x[i] = make(x[i], x[i + 1], x[i + m - n]);
    x[n - 1] = make(x[n - 1], x[0], x[m - 1]);
    p = 0;
    ++twists;
  }

  // The words drawn since the state was loaded at position `from`.
  std::uint64_t drawn(std::size_t from) const { return twists * n + p - from; }

  std::uint32_t x[n];    // the current block
  std::uint32_t old[n];  // the block before it, once a twist has made x
  std::size_t p = n;     // the next word of x to hand out; n: twist first
  std::uint64_t twists = 0;
};

// The two layouts of std::mt19937's textual form: the standard's, the last
// n words made, oldest first; and libstdc++'s, its block of n words and
// then the position of the next one.
enum class mt19937_text { oldest_first, block_and_position };

// Room for n + 1 numbers below 2^32, each with its separator.
inline constexpr std::size_t mt19937_text_size = (mt19937_words::n + 1) * 11 + 16;

// A stream buffer over a fixed array: the engine's text is written and read
// without allocating.
class array_buf : public std::streambuf {
 public:
  array_buf(char* begin, char* end) {
    setp(begin, end);
    setg(begin, begin, end);
  }
  const char* written() const { return pptr(); }
};

// Reads g's state into w through g's textual form, in the classic locale so
// that no digit grouping can creep in. False if the text is in neither
// layout.
inline bool read_state(const std::mt19937& g, mt19937_words& w, mt19937_text& layout) {
  constexpr std::size_t n = mt19937_words::n;
  char text[mt19937_text_size];
  array_buf buf(text, text + sizeof text);
  std::ostream out(&buf);
  out.imbue(std::locale::classic());
  out << g;
  if (!out) return false;
  const char* s = text;
  const char* const end = buf.written();
  std::size_t count = 0;
  std::size_t position = n;
  for (;; ++count) {
    while (s != end && *s == ' ') ++s;
    if (s == end) break;
    std::from_chars_result r{};
    if (count < n) {
      r = std::from_chars(s, end, w.x[count]);
    } else if (count == n) {
      r = std::from_chars(s, end, position);
    } else {
      return false;
    }
    if (r.ec != std::errc{}) return false;
    s = r.ptr;
  }
  if (count == n) {
    layout = mt19937_text::oldest_first;
  } else if (count == n + 1 && position <= n) {
    layout = mt19937_text::block_and_position;
  } else {
    return false;
  }
  w.p = position;
  w.twists = 0;
  return true;
}

// Sets g to w's state through g's textual form. False, g unchanged, if g
// does not read it. Oldest first, the last n words are the unused rest of
// the old block, then the used part of the current one: whole blocks only
// ever come from a twist, so `old` is set whenever p < n.
inline bool write_state(const mt19937_words& w, mt19937_text layout, std::mt19937& g) {
  constexpr std::size_t n = mt19937_words::n;
  char text[mt19937_text_size];
  char* pos = text;
  const auto put = [&](std::uint64_t v) {
    pos = std::to_chars(pos, text + sizeof text - 1, v).ptr;
    *pos++ = ' ';
  };
  if (layout == mt19937_text::block_and_position) {
    for (const std::uint32_t word : w.x) put(word);
    put(w.p);
  } else {
    for (std::size_t i = w.p; i < n; ++i) put(w.old[i]);
    for (std::size_t i = 0; i < w.p; ++i) put(w.x[i]);
  }
  array_buf buf(text, pos);
  std::istream in(&buf);
  in.imbue(std::locale::classic());
  std::mt19937 read = g;
  in >> read;
  if (in.fail()) return false;
  g = read;
  return true;
}

// Loads g's state into w, then checks on copies that w goes on exactly as g
// would across two twists, and that its state, written back, equals the
// engine's own. False if anything differs; the caller then draws from g.
inline bool take_state(const std::mt19937& g, mt19937_words& w, mt19937_text& layout) {
  if (!read_state(g, w, layout)) return false;
  mt19937_words ahead = w;
  std::mt19937 engine = g;
  for (std::size_t i = 0; i < 2 * mt19937_words::n; ++i) {
    if (ahead() != engine()) return false;
  }
  std::mt19937 back = g;
  return write_state(ahead, layout, back) && back == engine;
}

// ---------------------------------------------------------------- sort

// Ranges of at most this many elements are finished by insertion sort.
inline constexpr std::ptrdiff_t insertion_limit = 32;

// Above this size the pivot is a median of three medians of three, which
// resists organ-pipe and other patterned inputs better than one median.
inline constexpr std::ptrdiff_t ninther_limit = 128;

// A part smaller than 1/unbalanced_ratio of its range counts as a bad split;
// the next partition of that range scrambles a few elements first.
inline constexpr std::ptrdiff_t unbalanced_ratio = 8;

// Values that are cheap to copy and trivially so: they are partitioned by
// the branch-free loop, which moves every element once per pass.
template <class It>
concept branch_free_value = std::is_trivially_copyable_v<std::iter_value_t<It>> &&
                                sizeof(std::iter_value_t<It>) <= 2 * sizeof(void*) &&
                            std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&>;

// Orders *a <= *b.
template <class It>
void sort2(It a, It b) {
  if (*b < *a) std::iter_swap(a, b);
}

// Orders *a <= *b <= *c.
template <class It>
void sort3(It a, It b, It c) {
  sort2(a, b);
  sort2(b, c);
  sort2(a, b);
}

// Moves a pseudo-median of [begin, end), end - begin > insertion_limit, to *begin.
template <class It>
void choose_pivot(It begin, It end) {
  const auto n = end - begin;
  const It mid = begin + n / 2;
  if (n > ninther_limit) {
    const auto eighth = n / 8;
    sort3(begin + 1, begin + eighth, begin + 2 * eighth);
    sort3(mid - eighth, mid, mid + eighth);
    sort3(end - 1 - 2 * eighth, end - 1 - eighth, end - 1);
    sort3(begin + eighth, mid, end - 1 - eighth);
  } else {
    sort3(begin + 1, mid, end - 1);
  }
  std::iter_swap(begin, mid);
}

// Swaps a few elements at fixed fractions of [begin, end), end - begin >
// insertion_limit, so that the input pattern that produced a bad split does
// not produce it again.
template <class It>
void scramble(It begin, It end) {
  const auto n = end - begin;
  const auto quarter = n / 4;
  std::iter_swap(begin + 1, begin + quarter);
  std::iter_swap(end - 1, end - quarter);
  std::iter_swap(begin + n / 2, begin + n / 2 - quarter / 2);
}

// Returns true, with [begin, end) sorted, if the range was non-decreasing or
// non-increasing; otherwise false, the range unchanged. On shuffled data it
// gives up after a comparison or two.
template <class It>
bool finish_monotone(It begin, It end) {
  It i = begin + 1;
  while (i != end && !(*i < *(i - 1))) ++i;
  if (i == end) return true;
  if (i != begin + 1) return false;
  while (i != end && !(*(i - 1) < *i)) ++i;
  if (i != end) return false;
  std::reverse(begin, end);
  return true;
}

// Branch-free partition of [begin + 1, end) by `goes_left`, *begin untouched.
// Returns how many elements went left: they end in [begin + 1, begin + 1 + l),
// the others after them.
//
// A Lomuto scan with a hole instead of swaps: the first element is lifted
// out, leaving a hole; each step moves the first right-side element into the
// hole, the scanned element into the first right-side slot, and makes the
// scanned slot the new hole. Which side it joins is an index increment, not
// a branch. Each element is read and written once.
template <class It, class Pred>
std::iter_difference_t<It> partition_branch_free(It begin, It end, Pred goes_left) {
  using T = std::iter_value_t<It>;
  using D = std::iter_difference_t<It>;
  const It base = begin + 1;
  const D n = end - base;
  const T lifted = base[0];
  D hole = 0;
  D left = 0;
  for (D i = 1; i < n; ++i) {
    const T v = base[i];
    base[hole] = base[left];
    base[left] = v;
    hole = i;
    left += static_cast<D>(goes_left(v));
  }
  base[hole] = base[left];
  base[left] = lifted;
  left += static_cast<D>(goes_left(lifted));
  return left;
}

// Two-cursor partition of [begin + 1, end) by `goes_left`, *begin untouched,
// for values that are costly to move: only misplaced pairs are swapped.
// Returns how many elements went left, as partition_branch_free does.
template <class It, class Pred>
std::iter_difference_t<It> partition_two_cursor(It begin, It end, Pred goes_left) {
  It first = begin + 1;
  It last = end;
  for (;;) {
    while (first < last && goes_left(*first)) ++first;
    do {
      --last;
    } while (first < last && !goes_left(*last));
    if (!(first < last)) break;
    std::iter_swap(first, last);
    ++first;
  }
  return first - (begin + 1);
}

// Elements the fulcrum partition holds aside from each end of its range.
inline constexpr std::ptrdiff_t fulcrum_edge = 32;
// Elements it takes from one end before it looks at the gaps again.
inline constexpr std::ptrdiff_t fulcrum_block = 16;

// Branch-free partition of the n >= 2 * fulcrum_edge values at a by
// `goes_left`; returns how many went left: they end in [a, a + l), the
// others in [a + l, a + n).
//
// Each value is written to both candidate slots, the next free one on the
// left (a[l]) and the next free one on the right (counting down from the
// end), and the count of left values moves on by the predicate, so the copy
// on the wrong side is overwritten later. There are no loads of the
// destination and no branches on the data. Writing can only overwrite
// values that were read already: the first and last fulcrum_edge values
// are copied aside first, which leaves 2 * fulcrum_edge free slots between
// the two gaps; every step reads one value and fills one slot, so the two
// gaps always sum to 2 * fulcrum_edge, and the next block of fulcrum_block
// is read from the end whose gap is the smaller one, so that the other gap
// holds at least fulcrum_block free slots for it.
template <class T, class Pred>
std::ptrdiff_t partition_fulcrum(T* a, std::ptrdiff_t n, Pred goes_left) {
  constexpr std::ptrdiff_t edge = fulcrum_edge;
  constexpr std::ptrdiff_t block = fulcrum_block;
  static_assert(2 * edge >= 2 * block, "each gap must be able to take a block");
  assert(n >= 2 * edge);
  T aside[2 * edge];
  std::copy(a, a + edge, aside);
  std::copy(a + n - edge, a + n, aside + edge);
  T* front = a + edge;         // next unread value from the front
  T* back = a + n - edge - 1;  // next unread value from the back
  T* right = a + n - 1;        // right[l] is the next free slot on the right
  std::ptrdiff_t l = 0;
  const auto place = [&](T v) {
    const bool left = goes_left(v);
    a[l] = v;
    right[l] = v;
    l += static_cast<std::ptrdiff_t>(left);
    --right;
  };
  // The gap on the left: free slots before the next unread value in front.
  const auto left_gap = [&] { return front - (a + l); };

  for (std::ptrdiff_t blocks = n / block - 2 * edge / block; blocks > 0;) {
    if (left_gap() <= 2 * edge - block) {
      for (std::ptrdiff_t i = 0; i < block; ++i) place(*front++);
      if (--blocks == 0) break;
    }
    if (left_gap() >= block) {
      for (std::ptrdiff_t i = 0; i < block; ++i) place(*back--);
      --blocks;
    }
  }
  const std::ptrdiff_t rest = n % block;
  if (left_gap() <= 2 * edge - block) {
    for (std::ptrdiff_t i = 0; i < rest; ++i) place(*front++);
  } else {
    for (std::ptrdiff_t i = 0; i < rest; ++i) place(*back--);
  }
  assert(front == back + 1);
  // Every value in the range has been read: the aside ones may go anywhere.
  for (const T& v : aside) place(v);
  return l;
}

template <class It, class Pred>
std::iter_difference_t<It> partition_by(It begin, It end, Pred goes_left) {
  if constexpr (branch_free_value<It> && std::contiguous_iterator<It>) {
    if (end - (begin + 1) >= 2 * fulcrum_edge) {
      return partition_fulcrum(std::to_address(begin + 1), end - (begin + 1), goes_left);
    }
  }
  if constexpr (branch_free_value<It>) {
    return partition_branch_free(begin, end, goes_left);
  } else {
    return partition_two_cursor(begin, end, goes_left);
  }
}

// Partitions [begin + 1, end) by `goes_left(v, pivot)` for the pivot at
// *begin, and returns how many went left. The pivot is held in a local when
// it is cheap to copy, by reference otherwise: it stays put, since only
// [begin + 1, end) moves.
template <class It, class Rel>
std::iter_difference_t<It> partition_against_pivot(It begin, It end, Rel goes_left) {
  using T = std::iter_value_t<It>;
  if constexpr (branch_free_value<It>) {
    const T pivot = *begin;
    return partition_by(begin, end, [pivot, goes_left](const T& v) { return goes_left(v, pivot); });
  } else {
    const T& pivot = *begin;
    return partition_by(begin, end,
                        [&pivot, goes_left](const T& v) { return goes_left(v, pivot); });
  }
}

// Partitions [begin, end) around the pivot at *begin and returns its final
// place s: [begin, s) < *s and !(*x < *s) for every x in [s + 1, end).
template <class It>
It partition_around_pivot(It begin, It end) {
  using T = std::iter_value_t<It>;
  const It s = begin + partition_against_pivot(
                           begin, end, [](const T& v, const T& pivot) { return v < pivot; });
  std::iter_swap(begin, s);
  return s;
}

// For a pivot at *begin that no element of [begin, end) is less than:
// gathers the elements equal to it at the front and returns the first
// element after them; every later element is greater than the pivot.
template <class It>
It skip_pivot_equals(It begin, It end) {
  using T = std::iter_value_t<It>;
  return begin + 1 + partition_against_pivot(begin, end, [](const T& v, const T& pivot) {
           return !(pivot < v);
         });
}

// Sorts [begin, end). Unless `leftmost`, *(begin - 1) is a former pivot that
// no element of the range is less than.
//
// It recurses into the shorter part and loops on the longer one, so each
// frame holds at most half its caller's range and the depth stays below
// log2(n) whatever the splits.
template <class It>
void sort_range(It begin, It end, bool leftmost) {
  using D = std::iter_difference_t<It>;
  for (;;) {
    const D n = end - begin;
    if (n <= insertion_limit) {
      insert_sort(begin, end);
      return;
    }
    if (finish_monotone(begin, end)) return;
    choose_pivot(begin, end);

    // The pivot equals the former pivot before the range: all its equals
    // are done once gathered, and only the greater ones remain. This keeps
    // many equal keys linear instead of quadratic.
    if (!leftmost && !(*(begin - 1) < *begin)) {
      begin = skip_pivot_equals(begin, end);
      continue;
    }

    const It s = partition_around_pivot(begin, end);
    if (std::min(s - begin, end - (s + 1)) < n / unbalanced_ratio) {
      if (s - begin > insertion_limit) scramble(begin, s);
      if (end - (s + 1) > insertion_limit) scramble(s + 1, end);
    }

    if (s - begin < end - (s + 1)) {
      sort_range(begin, s, leftmost);
      begin = s + 1;
      leftmost = false;
    } else {
      sort_range(s + 1, end, false);
      end = s;
    }
  }
}

}  // namespace detail

// ---------------------------------------------------------------- public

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

// Rearranges [begin, end) into a uniformly random order drawn from `g`:
// Fisher-Yates from the back, n - 1 draws over [0, n - 1], [0, n - 2], ...,
// [0, 1] in that order, one swap each.
template <std::random_access_iterator It, class G>
requires std::indirectly_swappable<It> &&
    std::uniform_random_bit_generator<std::remove_reference_t<G>>
void shuffling(It begin, It end, G&& g) {
  using D = std::iter_difference_t<It>;
  const D n = end - begin;
  if (n < 2) return;
  if (static_cast<std::size_t>(n) <= detail::shuffle_direct_bytes / sizeof(std::iter_value_t<It>)) {
    for (D k = n - 1; k > 0; --k) std::ranges::iter_swap(begin + detail::bounded(g, k), begin + k);
    return;
  }
  // On std::mt19937 (the process's engine) the draws take its words from a
  // copy of its state, which is faster, and the state goes back afterwards:
  // the engine ends where drawing from it directly would leave it.
  if constexpr (std::same_as<std::remove_cvref_t<G>, std::mt19937>) {
    detail::mt19937_words words{};
    detail::mt19937_text layout{};
    if (n >= detail::shuffle_words_min && detail::take_state(g, words, layout)) {
      const std::size_t from = words.p;
      detail::shuffle_ahead(begin, n, words);
      if (!detail::write_state(words, layout, g)) g.discard(words.drawn(from));
      return;
    }
  }
  detail::shuffle_ahead(begin, n, g);
}

// The process's generator: seeded once, on first use, with one value from
// the system's random device. Not locked: callers share it from one thread.
// Throws what std::random_device throws when the random source fails.
inline std::mt19937& process_rng() {
  static std::random_device rd;
  static std::mt19937 rng(rd());
  return rng;
}

// Shuffles [begin, end) with the process's generator.
template <std::random_access_iterator It>
requires std::indirectly_swappable<It>
void shuffling(It begin, It end) {
  shuffling(begin, end, process_rng());
}

// Sorts [begin, end) into non-decreasing order by straight insertion: stable,
// one comparison per element on ascending input, and it reads nothing
// outside the range.
template <sortable_iterator It>
void insert_sort(It begin, It end) {
  if (!(begin < end)) return;
  for (It i = begin + 1; i != end; ++i) {
    if (!(*i < *(i - 1))) continue;
    // The element moves down by exchanges of neighbours; holding it in a
    // local makes each exchange one move instead of a swap.
    std::iter_value_t<It> moving = std::ranges::iter_move(i);
    It j = i;
    do {
      *j = std::ranges::iter_move(j - 1);
      --j;
    } while (j != begin && moving < *(j - 1));
    *j = std::move(moving);
  }
}

// Sorts [begin, end) into non-decreasing order, in place and not stably.
// Ranges of at most 32 elements go to insert_sort; longer ones are
// partitioned around a median pivot, the shorter part first.
template <sortable_iterator It>
void isort(It begin, It end) {
  if (end - begin < 2) return;
  detail::sort_range(begin, end, true);
}

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_HPP
