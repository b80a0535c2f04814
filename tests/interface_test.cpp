// SPDX-License-Identifier: BSL-1.0
// The interface around the algorithms: function objects that can be passed
// and copied, iterator-and-sentinel forms that return the end, and range
// forms of every algorithm.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "sequence_algorithms.hpp"
#include "support.hpp"

namespace {

namespace sa = sequence_algorithms;

// A sentinel for a contiguous range of ints that stops at the first
// negative value, so that the end is found only by walking to it.
struct before_negative {
  friend bool operator==(const int* p, before_negative /*s*/) { return *p < 0; }
};

TEST(Interface, AlgorithmsAreObjectsThatCanBePassed) {
  std::vector<std::vector<int>> rows = {{3, 1, 2}, {9, 8}, {}, {5, 5, 1}};
  std::ranges::for_each(rows, sa::isort);
  EXPECT_EQ(rows, (std::vector<std::vector<int>>{{1, 2, 3}, {8, 9}, {}, {1, 5, 5}}));
  const auto sort = sa::insert_sort;  // a copy sorts as the original does
  std::vector<int> v = {4, 2, 3};
  sort(v, std::greater<>{});
  EXPECT_EQ(v, (std::vector<int>{4, 3, 2}));
  static_assert(std::is_empty_v<std::remove_cvref_t<decltype(sa::shuffling)>>);
  static_assert(std::is_empty_v<std::remove_cvref_t<decltype(sa::displaying)>>);
}

TEST(Interface, SentinelFormsReturnTheEnd) {
  // The sorts and the shuffle stop at the sentinel and return the iterator
  // they stopped at; what lies beyond is untouched.
  for (int n : {0, 1, 2, 33, 1000}) {
    std::vector<int> v = support::sequence<int>(static_cast<std::size_t>(n));
    std::reverse(v.begin(), v.end());
    v.push_back(-1);
    v.push_back(7);
    int* const first = v.data();
    int* const end = first + n;
    EXPECT_EQ(sa::shuffling(first, before_negative{}, std::mt19937(5)), end);
    EXPECT_EQ(sa::isort(first, before_negative{}), end);
    EXPECT_TRUE(std::is_sorted(first, end)) << n;
    std::reverse(first, end);
    EXPECT_EQ(sa::insert_sort(first, before_negative{}), end);
    EXPECT_TRUE(std::is_sorted(first, end)) << n;
    EXPECT_EQ(v[static_cast<std::size_t>(n)], -1);
    EXPECT_EQ(v[static_cast<std::size_t>(n) + 1], 7);
  }
}

TEST(Interface, RangeFormsOfTheShuffleAndTheListing) {
  // A range shuffled with an engine gives the iterator form's order, and
  // returns its end; without an engine it is still a permutation.
  const auto one_to_n = support::sequence<int>(100);
  auto by_range = one_to_n;
  auto by_iterators = one_to_n;
  EXPECT_EQ(sa::shuffling(by_range, std::mt19937(9)), by_range.end());
  sa::shuffling(by_iterators.begin(), by_iterators.end(), std::mt19937(9));
  EXPECT_EQ(by_range, by_iterators);
  EXPECT_EQ(sa::shuffling(by_range), by_range.end());
  EXPECT_TRUE(std::is_permutation(by_range.begin(), by_range.end(), one_to_n.begin()));
  // The listing of a range, to a stream and to standard output, is the
  // iterator form's.
  std::ostringstream iterators;
  std::ostringstream range;
  sa::displaying(iterators, one_to_n.begin(), one_to_n.end(), 16);
  sa::displaying(range, one_to_n, 16);
  EXPECT_EQ(range.str(), iterators.str());
  EXPECT_EQ(range.str(), support::layout(one_to_n, 16));
  testing::internal::CaptureStdout();
  sa::displaying(std::deque<int>{1, 2, 3}, 2);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1 2\n3 \n");
}

TEST(Interface, TheEngineIsPublicAndIsStdMt19937) {
  // Users may make and seed their own; the process's engine is one.
  sa::mt19937_engine ours(42);
  std::mt19937 theirs(42);
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(ours(), theirs()) << i;
  static_assert(std::is_same_v<decltype(sa::process_rng()), sa::mt19937_engine&>);
  static_assert(std::uniform_random_bit_generator<sa::mt19937_engine>);
}

// The version number is its parts, major * 10000 + minor * 100 + patch.
static_assert(SEQUENCE_ALGORITHMS_VERSION / 10000 == SEQUENCE_ALGORITHMS_VERSION_MAJOR);
static_assert(SEQUENCE_ALGORITHMS_VERSION / 100 % 100 == SEQUENCE_ALGORITHMS_VERSION_MINOR);
static_assert(SEQUENCE_ALGORITHMS_VERSION % 100 == SEQUENCE_ALGORITHMS_VERSION_PATCH);

// Both sorts run in constant evaluation, on the scalar path: the array is
// sorted at compile time, at lengths on both sides of the insertion limit
// (insert_sort's quadratic steps stay within the compilers' limits).
template <std::size_t n>
constexpr bool sorts_at_compile_time() {
  std::array<int, n> a{};
  for (std::size_t i = 0; i < n; ++i) a[i] = static_cast<int>((i * 7919) % n);  // a permutation
  std::array<int, n> b = a;
  sa::isort(a);
  if (n <= 64) sa::insert_sort(b, std::greater<>{});
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != static_cast<int>(i)) return false;
    if (n <= 64 && b[i] != static_cast<int>(n - 1 - i)) return false;
  }
  return sa::isort(a.begin(), a.end()) == a.end();
}
static_assert(sorts_at_compile_time<5>());
static_assert(sorts_at_compile_time<33>());
static_assert(sorts_at_compile_time<300>());

// And a sorted run with strays after it or before it, every 36th key, which
// belong too far away to insert: their partitions exchange blocks of the
// run by swaps there, where at run time they go by memmove. Long enough
// that the scrambled head does not make the range look shuffled.
template <bool at_head>
constexpr bool sorts_strays_at_compile_time() {
  constexpr int n = 600;
  constexpr int strays = 16;
  constexpr int apart = 36;
  std::array<int, n> a{};
  int run = at_head ? strays : 0;
  for (int i = 0; i < n; ++i) {
    if (i % apart != 0 || i / apart >= strays) a[static_cast<std::size_t>(run++)] = i;
  }
  for (int k = 0; k < strays; ++k) {
    const int at = at_head ? k : n - strays + k;
    a[static_cast<std::size_t>(at)] = apart * (k * 7 % strays);  // the strays scrambled
  }
  sa::isort(a);
  for (int i = 0; i < n; ++i) {
    if (a[static_cast<std::size_t>(i)] != i) return false;
  }
  return true;
}
static_assert(sorts_strays_at_compile_time<false>());
static_assert(sorts_strays_at_compile_time<true>());

}  // namespace
