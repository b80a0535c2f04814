// SPDX-License-Identifier: BSL-1.0
// What the sort tests share: their fixtures, the sorts under test, the
// elements that count or carry their keys, and the sizes where the sort
// changes course.
#ifndef SHUFFLE_SORT_TESTS_SORT_SUPPORT_HPP
#define SHUFFLE_SORT_TESTS_SORT_SUPPORT_HPP

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "kernels.hpp"
#include "sequence_algorithms.hpp"
#include "support.hpp"

// Not an anonymous namespace: a suite's TEST_P in every file must name the
// same fixture type, or GoogleTest refuses the suite.
namespace sort_tests {

// The sorts under test, with the kernel set of the test's instance.
inline constexpr support::isort_under_test isort{};
inline constexpr support::insert_sort_under_test insert_sort{};

// The sort tests, once for every kernel set.
class Sorting : public support::PerKernelSet {};
class InsertSort : public support::PerKernelSet {};

// As an int, the type the tests' sizes have.
inline constexpr int insertion_limit =
    static_cast<int>(sequence_algorithms::detail::insertion_limit);

// An element that offers `<` and nothing else, and counts its comparisons.
struct only_less {
  int key;
  int tag;  // not compared: tells equal keys apart for stability checks
  static inline long long comparisons = 0;
  friend bool operator<(const only_less& a, const only_less& b) {
    ++comparisons;
    return a.key < b.key;
  }
};

// A 16-byte record, trivially copied: the fulcrum partition holds such
// values aside.
struct record16 {
  std::int64_t id;
  std::int32_t key;
  float weight;
};

// Expects the keys of `v`, in order, to be `keys` as std::sort puts them.
template <class T>
void expect_keys_sorted(const std::vector<T>& v, std::vector<int> keys, const std::string& what) {
  std::sort(keys.begin(), keys.end());
  ASSERT_EQ(v.size(), keys.size()) << what;
  const auto differs =
      std::mismatch(v.begin(), v.end(), keys.begin(), [](const T& x, int k) { return x.key == k; });
  EXPECT_TRUE(differs.first == v.end())
      << what << ": key " << differs.first->key << " at " << (differs.first - v.begin())
      << " where std::sort puts " << *differs.second;
}

// Every size at which the sort decides differently from one element less,
// with a size either side, so that an off-by-one in any decision shows;
// then sizes far above them all, whose parts recurse several levels and
// meet those decisions again. Ascending, each once.
inline std::vector<int> sizes_around_the_tunables() {
  namespace sad = sequence_algorithms::detail;
  std::vector<int> sizes{2};
  const auto around = [&sizes](std::ptrdiff_t n) {
    for (std::ptrdiff_t k = n - 1; k <= n + 1; ++k) sizes.push_back(static_cast<int>(k));
  };
  // Up to the limit the whole range is one insertion; one more is partitioned.
  around(sad::insertion_limit);
  // The scalar code partitions small trivially copied values by the fulcrum
  // once 2 * fulcrum_edge follow the pivot, by the Lomuto pass below that.
  around(2 * sad::fulcrum_edge + 1);
  // Values that go by blocks take the block loop once more than two blocks
  // follow the pivot; fewer are read as the last two blocks alone.
  around(2 * sad::partition_block + 1);
  // Above the limit the pivot is a ninther, up to it a median of three.
  around(sad::ninther_limit);
  // From the limit on, a range is sampled for runs before it is partitioned.
  around(sad::sample_limit);
  // From the limit on, a shuffled range's pivot is the median of a sample.
  around(sad::sampled_pivot_limit);
  // From the limit on, a range disturbed only between its end runs is
  // narrowed to the disturbance.
  around(sad::narrowing_limit);
  sizes.insert(sizes.end(), {1000, 4099, 70'000});
  std::sort(sizes.begin(), sizes.end());
  sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
  return sizes;
}

}  // namespace sort_tests

#endif  // SHUFFLE_SORT_TESTS_SORT_SUPPORT_HPP
