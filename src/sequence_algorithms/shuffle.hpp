// SPDX-License-Identifier: BSL-1.0
// shuffling: puts a range into a uniformly random order, Fisher-Yates from
// the back, with the calling thread's engine or one the caller passes.
#ifndef SEQUENCE_ALGORITHMS_SHUFFLE_HPP
#define SEQUENCE_ALGORITHMS_SHUFFLE_HPP

#include <algorithm>
#include <bit>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <type_traits>
#include <utility>

namespace sequence_algorithms {

// mt19937_engine: MT19937, Matsumoto and Nishimura's 32-bit Mersenne Twister ("Mersenne
// Twister: a 623-dimensionally equidistributed uniform pseudo-random number
// generator", 1998), with the standard's parameters and its seeding from one
// 32-bit value: word for word the output of std::mt19937 seeded alike. The
// threads' engine is this one, not std::mt19937, for its twist: the
// standard libraries may twist in a loop that branches on each word's low
// bit, a random bit and so a mispredicted branch half the time. Here the
// twist has no branch and vectorises. It matters on a large range, where no swap is issued while
// the engine twists, so the twist's time adds in full to the swaps' memory
// stalls.
struct mt19937_engine {
  static constexpr std::size_t n = 624;  // words of state
  static constexpr std::size_t m = 397;  // the distance of the far word in the recurrence
  static constexpr std::uint32_t default_seed = 5489u;  // the standard's
  // The standard's names and values for MT19937's other parameters: the
  // twist matrix's last row, the two tempering masks and the seeding
  // multiplier.
  static constexpr std::uint32_t a = 0x9908b0dfu;
  static constexpr std::uint32_t b = 0x9d2c5680u;
  static constexpr std::uint32_t c = 0xefc60000u;
  static constexpr std::uint32_t f = 1812433253u;
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return std::numeric_limits<std::uint32_t>::max(); }

  // Seeds the state from `seed` as the standard's seed(value) does.
  explicit mt19937_engine(std::uint32_t seed = default_seed) {
    x[0] = seed;
    for (std::size_t i = 1; i < n; ++i) {
      x[i] = f * (x[i - 1] ^ (x[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    }
  }

  // Returns the next word: the next state word, tempered.
  result_type operator()() {
    if (p == n) twist();
    std::uint32_t z = x[p++];
    z ^= z >> 11;
    z ^= (z << 7) & b;
    z ^= (z << 15) & c;
    return z ^ (z >> 18);
  }

  // Replaces the block of n words by the next one, in place: word i is made
  // from words i, i + 1 and i + m, which are still the old block's while
  // i + m < n, and already the new block's (made earlier in this pass) for
  // the rest. The last word wraps round to the new word 0.
  void twist() {
    const auto make = [](std::uint32_t word, std::uint32_t following, std::uint32_t far) {
      const std::uint32_t y = (word & 0x80000000u) | (following & 0x7fffffffu);
      return far ^ (y >> 1) ^ ((0u - (y & 1u)) & a);
    };
    for (std::size_t i = 0; i < n - m; ++i) x[i] = make(x[i], x[i + 1], x[i + m]);
    for (std::size_t i = n - m; i < n - 1; ++i) x[i] = make(x[i], x[i + 1], x[i + m - n]);
    x[n - 1] = make(x[n - 1], x[0], x[m - 1]);
    p = 0;
  }

  // Equal engines give the same words from here on.
  friend bool operator==(const mt19937_engine&, const mt19937_engine&) = default;

  std::uint32_t x[n];  // the current block of state words
  std::size_t p = n;   // the next word of x to hand out; n: twist first
};

namespace detail {

// The name the engine had when it was the header's own.
using mt19937_engine = sequence_algorithms::mt19937_engine;

// Steps of the shuffle whose draws are made, and whose swap targets are
// prefetched, a block ahead of their swaps: enough to keep many cache misses
// in flight, few enough that the block's targets stay in cache until swapped.
inline constexpr std::ptrdiff_t shuffle_lookahead = 32;

// Ranges of at most this many bytes fit in cache, where every swap is a hit
// and drawing ahead only adds work.
inline constexpr std::size_t shuffle_direct_bytes = std::size_t{256} * 1024;

// Generators whose every output is 32 (or 64) uniform bits, so the output
// can be used as a word without rescaling.
template <class G>
inline constexpr bool whole_words = G::min() == 0 &&
                                    (G::max() == std::numeric_limits<std::uint32_t>::max() ||
                                     G::max() == std::numeric_limits<std::uint64_t>::max());
template <class G>
concept word_generator = std::uniform_random_bit_generator<G> && whole_words<G>;

// Returns a uniform integer over [0, bound], bound >= 0, exactly: every
// value has the same probability whatever the bound, and the draw is done
// in D so that bounds past 32 bits stay exact.
template <std::signed_integral D, std::uniform_random_bit_generator G>
D bounded_draw(G& g, D bound) {
  assert(bound >= 0);
  using U = std::make_unsigned_t<D>;
  const auto ubound = static_cast<U>(bound);
  if constexpr (!word_generator<G>) {
    return std::uniform_int_distribution<D>(0, bound)(g);
  } else {
    if (ubound <= std::numeric_limits<std::uint32_t>::max() - 1) {
      // Lemire's multiply-and-shift with rejection ("Fast Random Integer
      // Generation in an Interval", 2019): x * range / 2^32 maps the 2^32
      // words onto [0, range). The words whose low product half falls below
      // 2^32 mod range are the surplus that would bias it, and are redrawn;
      // the division that finds that threshold is needed only when the low
      // half is below range, which is rare.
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

// Hints the cache to fetch, for writing, the element `it` refers to.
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

// Shuffles [begin, begin + n), n >= 2, as the plain loop from the back
// would, with the same draws in the same order, but each block of steps
// drawn a block ahead of its swaps. On a large range nearly every swap
// target is a cache miss; the draws do not depend on the data, so each
// target is prefetched when drawn and is in cache by the time its swap
// comes. `cur` holds the draws of the steps at k, k - 1, ..., `next` those
// of the block after; the first pass only draws.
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
      next[j] = bounded_draw(g, after - j);
      prefetch(begin + next[j]);
    }
    for (D j = 0; j < cur_count; ++j) std::ranges::iter_swap(begin + cur[j], begin + (k - j));
    if (next_count == 0) return;
    k = after;
    cur_count = next_count;
    std::swap(cur, next);
  }
}

}  // namespace detail

// Returns the calling thread's engine. Each thread has its own, created and
// seeded with one value from the system's random device on that thread's
// first call, so threads that shuffle at once share no state and need no
// lock, and a program of one thread draws from one engine seeded once. One
// engine per thread rather than one behind a lock: a lock held for a whole
// shuffle would queue a pool's threads behind each other's large shuffles,
// and the reference returned here would still be shared by every thread.
// The engine is the caller's as any object is: another thread may use it
// only with the caller's own synchronisation. Throws what
// std::random_device throws when the random source fails; the next call on
// that thread tries again.
inline mt19937_engine& process_rng() {
  thread_local mt19937_engine rng(std::random_device{}());
  return rng;
}

namespace detail {

// shuffling's overloads: iterator and sentinel or a range, with an engine
// or with the process's.
struct shuffling_fn {
  // Rearranges [begin, last) into a uniformly random order drawn from `g`:
  // Fisher-Yates from the back, n - 1 draws over [0, n - 1], [0, n - 2],
  // ..., [0, 1] in that order, one swap each. Returns the end.
  template <std::random_access_iterator It, std::sentinel_for<It> S, class G>
  requires std::indirectly_swappable<It> &&
      std::uniform_random_bit_generator<std::remove_reference_t<G>>
          It operator()(It begin, S last, G&& g) const {
    using D = std::iter_difference_t<It>;
    const It end = std::ranges::next(begin, last);
    const D n = end - begin;
    if (n < 2) return end;
    if (static_cast<std::size_t>(n) <= shuffle_direct_bytes / sizeof(std::iter_value_t<It>)) {
      for (D k = n - 1; k > 0; --k) std::ranges::iter_swap(begin + bounded_draw(g, k), begin + k);
      return end;
    }
    shuffle_ahead(begin, n, g);
    return end;
  }

  // The same with the calling thread's engine, process_rng().
  template <std::random_access_iterator It, std::sentinel_for<It> S>
  requires std::indirectly_swappable<It> It operator()(It begin, S last) const {
    return (*this)(begin, last, process_rng());
  }

  template <std::ranges::random_access_range R, class G>
  requires std::indirectly_swappable<std::ranges::iterator_t<R>> &&
      std::uniform_random_bit_generator<std::remove_reference_t<G>>
          std::ranges::borrowed_iterator_t<R>
  operator()(R&& r, G&& g) const {
    return (*this)(std::ranges::begin(r), std::ranges::end(r), std::forward<G>(g));
  }

  template <std::ranges::random_access_range R>
  requires std::indirectly_swappable<std::ranges::iterator_t<R>> std::ranges::borrowed_iterator_t<R>
  operator()(R&& r) const {
    return (*this)(std::ranges::begin(r), std::ranges::end(r), process_rng());
  }
};

}  // namespace detail

// shuffling(begin, end, g), shuffling(begin, end), shuffling(range, g),
// shuffling(range): a uniformly random order, drawn from g or from the
// calling thread's engine, process_rng(); returns the end.
struct shuffling_fn : detail::shuffling_fn {};  // the type a compiler's message names
inline constexpr shuffling_fn shuffling{};

}  // namespace sequence_algorithms

#endif  // SEQUENCE_ALGORITHMS_SHUFFLE_HPP
