// shuffling: puts a range into a uniformly random order, Fisher-Yates from
// the back, with the process's generator or one the caller passes.
#ifndef SEQUENCE_ALGORITHMS_SHUFFLE_HPP
#define SEQUENCE_ALGORITHMS_SHUFFLE_HPP

#include <algorithm>
#include <bit>
#include <cassert>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <cstdint>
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

namespace detail {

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

}  // namespace detail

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

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_SHUFFLE_HPP
