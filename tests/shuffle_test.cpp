#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <numeric>
#include <random>
#include <vector>

#include "sequence_algorithms.hpp"

// Every allocation in this test program is counted, so a test can show that
// a call makes none. Not inlined: GCC would otherwise see `new` paired with
// free() and warn.
namespace {
std::atomic<long> allocations{0};
}  // namespace

[[gnu::noinline]] void* operator new(std::size_t size) {
  ++allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t /*size*/) noexcept {
  std::free(p);
}

namespace {

using sequence_algorithms::shuffling;
using sequence_algorithms::detail::bounded;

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

std::vector<long> one_to(long n) {
  std::vector<long> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 1L);
  return v;
}

// The textbook loop over the same bounded draw: Fisher-Yates from the back.
template <class It, class G>
void plain_shuffle(It begin, It end, G& g) {
  for (auto k = end - begin - 1; k > 0; --k) std::iter_swap(begin + bounded(g, k), begin + k);
}

// Drawing ahead must not change which draws are made, in which order, or
// what is swapped: the result equals the plain loop's, word for word. Up to
// 256 KiB (32768 longs) the shuffle swaps directly; above, it draws ahead in
// blocks of 32 steps, so the sizes cover both and every block boundary.
TEST(Shuffling, SameOrderAsThePlainLoop) {
  for (long n : {0L, 1L, 2L, 3L, 17L, 100L, 32'768L, 32'769L, 32'770L, 32'800L, 32'801L, 32'802L,
                 100'003L}) {
    counting<std::mt19937> g1{std::mt19937(static_cast<std::uint32_t>(n))};
    counting<std::mt19937> g2 = g1;
    auto ours = one_to(n);
    auto plain = ours;
    shuffling(ours.begin(), ours.end(), g1);
    plain_shuffle(plain.begin(), plain.end(), g2);
    EXPECT_EQ(ours, plain) << "n " << n;
    EXPECT_EQ(g1.calls, g2.calls) << "n " << n;
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, one_to(n)) << "n " << n;
  }
}

// On std::mt19937 itself, large ranges draw its words from a copy of its
// state: same permutation as the plain loop, and the engine ends in the
// same state, from any position in its block of 624 words. The first size
// is just below the one where that starts (and still draws ahead).
TEST(Shuffling, Mt19937GoesOnAsIfDrawnDirectly) {
  const long first = sequence_algorithms::detail::shuffle_words_min;
  static_assert(sequence_algorithms::detail::shuffle_words_min * sizeof(long) >
                sequence_algorithms::detail::shuffle_direct_bytes);
  for (long n : {first - 1, first, 300'001L}) {
    for (int before : {0, 1, 623, 624, 625}) {
      std::mt19937 g1(static_cast<std::uint32_t>(n + before));
      g1.discard(static_cast<unsigned long long>(before));
      std::mt19937 g2 = g1;
      auto ours = one_to(n);
      auto plain = ours;
      shuffling(ours.begin(), ours.end(), g1);
      plain_shuffle(plain.begin(), plain.end(), g2);
      EXPECT_EQ(ours, plain) << "n " << n << " after " << before;
      EXPECT_TRUE(g1 == g2) << "n " << n << " after " << before;
      EXPECT_EQ(g1(), g2()) << "n " << n << " after " << before;
    }
  }
}

// The faster words are used only if this standard library's text for the
// engine reads as expected; if it did not, the shuffle would still be right
// but slow. So this checks that it does, from every kind of position.
TEST(Shuffling, Mt19937StateIsTakenOnThisLibrary) {
  using sequence_algorithms::detail::mt19937_text;
  using sequence_algorithms::detail::mt19937_words;
  for (int before : {0, 1, 311, 623, 624, 625, 1248}) {
    std::mt19937 g(42);
    g.discard(static_cast<unsigned long long>(before));
    mt19937_words w{};
    mt19937_text layout{};
    ASSERT_TRUE(sequence_algorithms::detail::take_state(g, w, layout)) << "after " << before;
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(w(), g()) << "after " << before << ", word " << i;
  }
}

// Neither path of the shuffle allocates, nor does moving std::mt19937's
// state through its text.
TEST(Shuffling, AllocatesNothing) {
  std::mt19937 g(3);
  counting<std::mt19937> other{std::mt19937(3)};
  const long start = allocations.load();
  auto v = one_to(300'000);
  ASSERT_GT(allocations.load(), start);  // the count does see allocations
  const long before = allocations.load();
  shuffling(v.begin(), v.begin() + 1000, g);
  shuffling(v.begin(), v.end(), g);
  shuffling(v.begin(), v.end(), other);
  EXPECT_EQ(allocations.load(), before);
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
      const int r = bounded(g, bound);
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
      const std::int64_t r = engine == 0 ? bounded(g, wide) : bounded(g64, wide);
      ASSERT_GE(r, 0);
      ASSERT_LE(r, wide);
      top = std::max(top, r);
    }
    EXPECT_GT(top, wide - wide / 100);
  }
  EXPECT_GE(bounded(g, std::int64_t{INT64_MAX}), 0);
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

// The two-argument form draws from one engine for the whole process,
// whatever the iterator type: replaying a copy of it reproduces both calls,
// and a second call continues where the first one stopped.
TEST(Shuffling, ProcessEngineIsSharedAndContinues) {
  std::mt19937 replay = sequence_algorithms::process_rng();
  auto v = one_to(1000);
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

}  // namespace
