// SPDX-License-Identifier: BSL-1.0
// The public sort on every integer key type and the forms mapped onto
// them, as a user calls it: the order is std::sort's. unit_tests runs this
// file header-only; compiled_mode_tests runs it against the library of
// compiled mode, where the sort of each integer type is the library's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "patterns.hpp"
#include "sequence_algorithms.hpp"

namespace {

using sort_inputs::pattern;

template <class T>
class PublicKeys : public testing::Test {};
using public_key_types = testing::Types<signed char, unsigned char, char, short, unsigned short,
                                        int, unsigned int, long, unsigned long, long long,
                                        unsigned long long, wchar_t, char8_t, char16_t, char32_t>;
TYPED_TEST_SUITE(PublicKeys, public_key_types);

// Sizes on both sides of the insertion's limit and of the sampled pivot's,
// patterns that take the shuffled and the presorted paths, both orders.
TYPED_TEST(PublicKeys, SortAsStdSort) {
  using T = TypeParam;
  std::mt19937 g(41);
  for (const std::size_t n :
       {std::size_t{2}, std::size_t{31}, std::size_t{33}, std::size_t{200}, std::size_t{5000}}) {
    for (const pattern p : {pattern::shuffled, pattern::sixteen_distinct, pattern::swaps_1pct,
                            pattern::organ_pipe, pattern::extremes}) {
      const std::vector<T> input = sort_inputs::make_input<T>(p, n, g);
      std::vector<T> v = input;
      std::vector<T> expected = input;
      sequence_algorithms::isort(v);
      std::sort(expected.begin(), expected.end());
      EXPECT_EQ(v, expected) << n << ' ' << sort_inputs::name(p);
      v = input;
      sequence_algorithms::isort(v, std::greater<>{});
      std::sort(expected.begin(), expected.end(), std::greater<>{});
      EXPECT_EQ(v, expected) << n << ' ' << sort_inputs::name(p) << " under >";
    }
  }
}

// Floating-point keys and pairs end in the integer sorts of their width.
TEST(PublicKeys, FloatsAndPairsSortAsStdSort) {
  std::mt19937 g(43);
  std::vector<double> d(3000);
  for (double& x : d) x = static_cast<double>(static_cast<std::int32_t>(g())) / 7.0;
  std::vector<double> expected = d;
  sequence_algorithms::isort(d);
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(d, expected);
  std::vector<std::pair<std::int32_t, std::int32_t>> pairs(3000);
  for (auto& p : pairs) {
    p = {static_cast<std::int32_t>(g() % 50), static_cast<std::int32_t>(g())};
  }
  auto expected_pairs = pairs;
  sequence_algorithms::isort(pairs);
  std::sort(expected_pairs.begin(), expected_pairs.end());
  EXPECT_EQ(pairs, expected_pairs);
}

}  // namespace
