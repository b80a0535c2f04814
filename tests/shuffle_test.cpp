// SPDX-License-Identifier: BSL-1.0
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <map>
#include <new>
#include <numeric>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sequence_algorithms.hpp"
#include "support.hpp"

// Every allocation in this test program is counted, so a test can show that
// a call makes none. Not inlined: GCC would otherwise see `new` paired with
// free() and warn. The nothrow form too (std::stable_sort's buffer takes
// it), so that every delete here frees what a new here allocated.
namespace {
std::atomic<long> allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t& /*tag*/) noexcept {
  ++allocations;
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, const std::nothrow_t& /*tag*/) noexcept {
  std::free(p);
}

namespace {

using sequence_algorithms::shuffling;
using sequence_algorithms::detail::bounded_draw;

// Counts the words drawn from an engine.
template <class Engine>
struct counting {
  using result_type = typename Engine::result_type;
  static constexpr result_type min() { return Engine::min(); }
  static constexpr result_type max() { return Engine::max(); }
  result_type operator()() {
    ++calls;
    return engine();
  }
  Engine engine;
  long long calls = 0;
};

// Always yields the same word.
struct constant_word {
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return UINT32_MAX; }
  result_type operator()() { return word; }
  result_type word;
};

// The textbook loop over the same bounded draw: Fisher-Yates from the back.
template <class It, class G>
void plain_shuffle(It begin, It end, G& g) {
  for (auto k = end - begin - 1; k > 0; --k) std::iter_swap(begin + bounded_draw(g, k), begin + k);
}

// Drawing ahead must not change which draws are made, in which order, or
// what is swapped: the result equals the plain loop's, word for word. Up to
// shuffle_direct_bytes of longs the shuffle swaps directly; above, it draws
// ahead in blocks of shuffle_lookahead steps, so the sizes cover both and
// every block boundary.
TEST(Shuffling, SameOrderAsThePlainLoop) {
  constexpr long direct =
      static_cast<long>(sequence_algorithms::detail::shuffle_direct_bytes / sizeof(long));
  constexpr long ahead = static_cast<long>(sequence_algorithms::detail::shuffle_lookahead);
  for (long n : {0L, 1L, 2L, 3L, 17L, 100L, direct, direct + 1, direct + 2, direct + ahead,
                 direct + ahead + 1, direct + ahead + 2, 3 * direct + 3}) {
    counting<std::mt19937> g1{std::mt19937(static_cast<std::uint32_t>(n))};
    counting<std::mt19937> g2 = g1;
    auto ours = support::sequence<long>(static_cast<std::size_t>(n));
    auto plain = ours;
    shuffling(ours.begin(), ours.end(), g1);
    plain_shuffle(plain.begin(), plain.end(), g2);
    EXPECT_EQ(ours, plain) << "n " << n;
    EXPECT_EQ(g1.calls, g2.calls) << "n " << n;
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, support::sequence<long>(static_cast<std::size_t>(n))) << "n " << n;
  }
}

// The process's engine is MT19937: word for word std::mt19937's for the
// same seed, across several twists, including the standard's required
// 10000th word of a default-seeded engine.
TEST(ProcessEngine, MatchesStdMt19937) {
  using engine = sequence_algorithms::detail::mt19937_engine;
  static_assert(std::uniform_random_bit_generator<engine>);
  engine standard;
  for (int i = 1; i < 10'000; ++i) standard();
  EXPECT_EQ(standard(), 4123659995u);
  for (std::uint32_t seed : {5489u, 0u, 1u, 42u, 0x80000000u, 0xffffffffu}) {
    engine ours(seed);
    std::mt19937 theirs(seed);
    for (int i = 1; i <= 10'000; ++i) {
      ASSERT_EQ(ours(), theirs()) << "seed " << seed << ", word " << i;
    }
  }
}

// The process's engine is seeded from the random device, not left at a
// fixed seed: its next words appear nowhere near the start of the streams
// that the default seed, or a seed of 0 or 1, would give. Every shuffle of
// every run would otherwise be the same. It fails wrongly only if the random
// device yields that very seed, or if 96 bits match by chance.
TEST(ProcessEngine, IsSeededFromTheRandomDevice) {
  auto copy = sequence_algorithms::process_rng();
  using word = std::mt19937::result_type;
  const word next[3] = {copy(), copy(), copy()};
  constexpr int window = 1 << 16;  // far more words than this suite draws from it
  for (std::uint32_t seed : {5489u, 0u, 1u}) {
    std::mt19937 fixed(seed);
    word last[3] = {fixed(), fixed(), fixed()};
    for (int i = 0; i < window; ++i) {
      ASSERT_FALSE(std::equal(last, last + 3, next))
          << "the process's engine runs the stream of seed " << seed << " from word " << i;
      last[0] = last[1];
      last[1] = last[2];
      last[2] = fixed();
    }
  }
}

// Shuffling with the process's engine type gives the permutation that
// std::mt19937 with the same seed gives, and leaves the two engines at the
// same next word, on both paths (drawn directly up to shuffle_direct_bytes
// of ints, drawn ahead above) and from any position in the engine's block of
// 624 words.
TEST(ProcessEngine, ShufflesAsStdMt19937) {
  constexpr long direct =
      static_cast<long>(sequence_algorithms::detail::shuffle_direct_bytes / sizeof(int));
  for (long n : {2L, 1000L, direct, direct + 1, 4 * direct + 17}) {
    for (int before : {0, 1, 623, 624, 625}) {
      const auto seed = static_cast<std::uint32_t>(n + before);
      sequence_algorithms::detail::mt19937_engine ours(seed);
      std::mt19937 theirs(seed);
      for (int i = 0; i < before; ++i) ours();
      theirs.discard(static_cast<unsigned long long>(before));
      std::vector<int> a(static_cast<std::size_t>(n));
      std::iota(a.begin(), a.end(), 0);
      auto b = a;
      shuffling(a.begin(), a.end(), ours);
      shuffling(b.begin(), b.end(), theirs);
      EXPECT_EQ(a, b) << "n " << n << " after " << before;
      EXPECT_EQ(ours(), theirs()) << "n " << n << " after " << before;
    }
  }
}

// The draw is the header's own, so a seeded engine gives this permutation
// on every standard library (std::uniform_int_distribution differs between
// them).
TEST(ProcessEngine, SamePermutationOnEveryLibrary) {
  sequence_algorithms::detail::mt19937_engine g(2024);
  std::vector<int> v(16);
  std::iota(v.begin(), v.end(), 1);
  shuffling(v.begin(), v.end(), g);
  EXPECT_EQ(v, (std::vector<int>{5, 8, 4, 15, 6, 13, 11, 2, 9, 1, 7, 3, 14, 16, 12, 10}));
}

// Replays a fixed list of words, and counts how many were taken.
struct scripted {
  using result_type = std::uint32_t;
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return UINT32_MAX; }
  result_type operator()() {
    if (taken == words.size()) throw std::out_of_range("script exhausted");
    return words[taken++];
  }
  std::vector<std::uint32_t> words;
  std::size_t taken = 0;
};

// The inverse of an odd x modulo 2^32, by Newton's iteration.
std::uint32_t inverse(std::uint32_t x) {
  std::uint32_t y = x;  // correct to 3 bits; each step doubles them
  for (int i = 0; i < 4; ++i) y *= 2u - x * y;
  return y;
}

// The draw over [0, bound] maps word w to (w * range) / 2^32, range = bound
// + 1, and must redraw the words whose low product half falls below 2^32 mod
// range, or some values come up more often than others (by about range /
// 2^32, too little for a statistical test to see). Words right on that
// boundary show it: the one whose low half is one below the threshold is
// redrawn, the one whose low half equals it is kept.
TEST(BoundedDraw, RedrawsExactlyTheSurplusWords) {
  for (std::int64_t bound : {std::int64_t{2}, std::int64_t{6}, std::int64_t{1'000'000},
                             std::int64_t{0x80000000}, std::int64_t{0xfffffffe}}) {
    const auto range = static_cast<std::uint32_t>(bound + 1);
    ASSERT_EQ(range % 2, 1u);  // so that words with any low half exist
    const auto threshold = static_cast<std::uint32_t>((std::uint64_t{1} << 32) % range);
    const std::uint32_t redrawn = (threshold - 1) * inverse(range);
    const std::uint32_t kept = threshold * inverse(range);
    const auto value_of = [&](std::uint32_t w) {
      return static_cast<std::int64_t>((std::uint64_t{w} * range) >> 32);
    };

    scripted g{{redrawn, 0u, kept}};
    EXPECT_EQ(bounded_draw(g, bound), value_of(kept)) << "bound " << bound;
    EXPECT_EQ(g.taken, 3u) << "bound " << bound;
    scripted h{{kept}};
    EXPECT_EQ(bounded_draw(h, bound), value_of(kept)) << "bound " << bound;
    EXPECT_EQ(h.taken, 1u) << "bound " << bound;
    if (bound <= INT32_MAX) {  // the same in a 32-bit difference type
      scripted i{{redrawn, kept}};
      EXPECT_EQ(bounded_draw(i, static_cast<std::int32_t>(bound)), value_of(kept))
          << "bound " << bound;
      EXPECT_EQ(i.taken, 2u) << "bound " << bound;
    }
  }
  // Past 32 bits, a draw takes two words, high first, and redraws values
  // above the bound: one above it is redrawn, the bound itself kept.
  const std::int64_t wide = (std::int64_t{1} << 33) + 5;
  scripted g{{2u, 6u, 2u, 5u}};
  EXPECT_EQ(bounded_draw(g, wide), wide);
  EXPECT_EQ(g.taken, 4u);
}

// Neither path of the shuffle allocates, with the process's engine (a copy,
// on the large range, to leave the process's stream short) or another one.
TEST(Shuffling, AllocatesNothing) {
  auto process = sequence_algorithms::process_rng();
  counting<std::mt19937> other{std::mt19937(3)};
  const long start = allocations.load();
  auto v = support::sequence<long>(300'000);
  ASSERT_GT(allocations.load(), start);  // the count does see allocations
  const long before = allocations.load();
  shuffling(v.begin(), v.begin() + 1000);
  shuffling(v.begin(), v.end(), other);
  shuffling(v.begin(), v.end(), process);
  EXPECT_EQ(allocations.load(), before);
}

// The sorts allocate nothing either, on the forms whose fast paths hold
// elements aside: strings longer than any small-string buffer (moved, never
// copied), compared a word at a time with and without a shared prefix,
// pairs mapped to keys, records by an integer member, whose short ranges
// are sorted by keys on the stack, and integers. The count lives in this
// file.
TEST(Sorts, AllocateNothing) {
  std::mt19937 g(41);
  std::vector<std::string> words(5000);
  for (auto& w : words) w = std::string(40, 'a') + std::to_string(g());
  std::vector<std::string> unshared = words;
  for (auto& w : unshared) w[0] = static_cast<char>('a' + g() % 26);
  std::vector<std::pair<int, int>> pairs(5000);
  for (auto& p : pairs) p = {static_cast<int>(g() % 100), static_cast<int>(g())};
  struct record {
    std::int64_t id;
    std::int32_t key;
  };
  std::vector<record> records(5000);
  for (auto& r : records) r = {.id = 0, .key = static_cast<std::int32_t>(g())};
  auto keys = support::sequence<long>(5000);
  std::shuffle(keys.begin(), keys.end(), g);
  const long before = allocations.load();
  sequence_algorithms::isort(words);
  sequence_algorithms::isort(unshared, std::greater<>{});
  sequence_algorithms::insert_sort(words.begin(), words.begin() + 100, std::greater<>{});
  sequence_algorithms::isort(pairs);
  sequence_algorithms::isort(records, std::greater<>{}, &record::key);
  sequence_algorithms::isort(keys);
  EXPECT_EQ(allocations.load(), before);
  EXPECT_TRUE(std::is_sorted(words.begin() + 100, words.end()));
  EXPECT_TRUE(std::is_sorted(unshared.begin(), unshared.end(), std::greater<>{}));
  EXPECT_TRUE(std::ranges::is_sorted(records, std::greater<>{}, &record::key));
}

TEST(Shuffling, ShortRanges) {
  counting<std::mt19937> g{std::mt19937(1)};
  std::vector<int> none;
  shuffling(none.begin(), none.end(), g);
  std::vector<int> one{9};
  shuffling(one.begin(), one.end(), g);
  EXPECT_EQ(one, std::vector<int>{9});
  EXPECT_EQ(g.calls, 0);

  // Two elements: one draw over [0, 1]; 0 swaps them, 1 leaves them.
  std::vector<int> two{1, 2};
  constant_word low{0};
  shuffling(two.begin(), two.end(), low);
  EXPECT_EQ(two, (std::vector<int>{2, 1}));
  constant_word high{UINT32_MAX};
  shuffling(two.begin(), two.end(), high);
  EXPECT_EQ(two, (std::vector<int>{2, 1}));
}

// Every order of five elements, 240000 shuffles: a chi-square test with a
// fixed seed, so the verdict is the same on every run.
TEST(Shuffling, AllOrdersEquallyLikely) {
  std::mt19937 g(2024);
  std::map<std::array<int, 5>, int> seen;
  constexpr int trials = 240'000;
  for (int t = 0; t < trials; ++t) {
    std::array<int, 5> a{0, 1, 2, 3, 4};
    shuffling(a.begin(), a.end(), g);
    ++seen[a];
  }
  ASSERT_EQ(seen.size(), 120u);
  const double expected = trials / 120.0;
  double chi2 = 0;
  for (const auto& [order, count] : seen)
    chi2 += (count - expected) * (count - expected) / expected;
  // 119 degrees of freedom: exceeded with probability 0.001 by a fair shuffle.
  EXPECT_LT(chi2, 168.0);
  // And suspiciously small: a shuffle that cycles through the orders.
  EXPECT_GT(chi2, 80.0);
}

TEST(Shuffling, DrawsAreUniformForEveryBoundWidth) {
  std::mt19937 g(7);
  for (int bound : {1, 2, 6, 100}) {
    std::vector<int> counts(static_cast<std::size_t>(bound) + 1);
    const int per_value = 20'000;
    for (int i = 0; i < per_value * (bound + 1); ++i) {
      const int r = bounded_draw(g, bound);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, bound);
      ++counts[static_cast<std::size_t>(r)];
    }
    double chi2 = 0;
    for (int c : counts) chi2 += double(c - per_value) * (c - per_value) / per_value;
    // Within the 0.001 tail for bound degrees of freedom (at most 100).
    EXPECT_LT(chi2, bound + 4.0 * std::sqrt(2.0 * bound) + 10) << "bound " << bound;
  }
  // Ranges wider than 32 bits, from 32- and 64-bit engines: the high words
  // are reached and the bound is never exceeded.
  const std::int64_t wide = (std::int64_t{1} << 33) + 5;
  std::mt19937_64 g64(7);
  for (int engine = 0; engine < 2; ++engine) {
    std::int64_t top = 0;
    for (int i = 0; i < 10'000; ++i) {
      const std::int64_t r = engine == 0 ? bounded_draw(g, wide) : bounded_draw(g64, wide);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, wide);
      top = std::max(top, r);
    }
    EXPECT_GT(top, wide - wide / 100);
  }
  EXPECT_GE(bounded_draw(g, std::int64_t{INT64_MAX}), 0);
}

// Iterator kinds, element types and engines other than the program's own.
TEST(Shuffling, AnyRangeAnyEngine) {
  std::minstd_rand odd_range(3);  // outputs [1, 2^31 - 2]: not whole words
  std::deque<long> d(1000);
  std::iota(d.begin(), d.end(), -500L);
  const auto before = d;
  shuffling(d.begin(), d.end(), odd_range);
  EXPECT_TRUE(std::is_permutation(d.begin(), d.end(), before.begin()));
  EXPECT_NE(d, before);

  int raw[64];
  std::iota(raw, raw + 64, 0);
  shuffling(raw, raw + 64, std::mt19937_64(5));  // a temporary engine
  EXPECT_TRUE(std::is_permutation(raw, raw + 64, before.begin() + 500));
}

// The two-argument form draws from the calling thread's engine whatever the
// iterator type: replaying a copy of it reproduces both calls, and a second
// call continues where the first one stopped.
TEST(Shuffling, ThreadEngineIsSharedAndContinues) {
  auto replay = sequence_algorithms::process_rng();
  auto v = support::sequence<long>(1000);
  std::deque<int> d(500);
  std::iota(d.begin(), d.end(), 0);
  auto v2 = v;
  auto d2 = d;
  shuffling(v.begin(), v.end());
  shuffling(d.begin(), d.end());
  shuffling(v2.begin(), v2.end(), replay);
  shuffling(d2.begin(), d2.end(), replay);
  EXPECT_EQ(v, v2);
  EXPECT_EQ(d, d2);
  EXPECT_TRUE(replay == sequence_algorithms::process_rng());
}

// Threads that shuffle at once each draw from an engine of their own: each
// thread's two-argument shuffles replay on a copy of that thread's engine,
// which no other thread touched, and the engines are distinct objects seeded
// apart. (ThreadSanitizer also reports any shared state in the run.)
TEST(Shuffling, ThreadsShuffleAtOnceOnEnginesOfTheirOwn) {
  constexpr int threads = 4;
  constexpr int rounds = 6;
  // Sizes on both sides of the size at which the shuffle starts drawing ahead.
  constexpr std::size_t direct = sequence_algorithms::detail::shuffle_direct_bytes / sizeof(int);
  constexpr std::size_t sizes[] = {3000, direct + 1000};
  struct outcome {
    const sequence_algorithms::mt19937_engine* engine = nullptr;
    std::uint32_t first_word = 0;
    bool replayed = false;
  };
  std::array<outcome, threads> out{};
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      auto& engine = sequence_algorithms::process_rng();
      auto replay = engine;
      auto peek = engine;
      out[static_cast<std::size_t>(t)].engine = &engine;
      out[static_cast<std::size_t>(t)].first_word = peek();
      ++ready;
      while (ready.load() < threads) {
      }  // every thread starts shuffling at once
      bool same = true;
      for (int r = 0; r < rounds; ++r) {
        auto v = support::sequence<int>(sizes[r % 2]);
        auto w = v;
        shuffling(v.begin(), v.end());
        shuffling(w.begin(), w.end(), replay);
        same = same && v == w;
      }
      out[static_cast<std::size_t>(t)].replayed = same && replay == engine;
    });
  }
  for (auto& thread : pool) thread.join();
  for (int t = 0; t < threads; ++t) {
    const auto& o = out[static_cast<std::size_t>(t)];
    EXPECT_TRUE(o.replayed) << "thread " << t;
    EXPECT_NE(o.engine, &sequence_algorithms::process_rng()) << "thread " << t;
    for (int u = 0; u < t; ++u) {
      EXPECT_NE(o.engine, out[static_cast<std::size_t>(u)].engine) << t << ", " << u;
      // Fails wrongly only if two random seeds give the same first word.
      EXPECT_NE(o.first_word, out[static_cast<std::size_t>(u)].first_word) << t << ", " << u;
    }
  }
}

}  // namespace
