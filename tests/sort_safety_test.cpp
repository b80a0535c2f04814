// SPDX-License-Identifier: BSL-1.0
// What the sorts keep: the order of equal keys through insert_sort, and
// every element through a comparison that throws.
#include <concepts>

#include "sort_support.hpp"

namespace {

using sort_tests::insert_sort;
using sort_tests::insertion_limit;
using sort_tests::InsertSort;
using sort_tests::isort;
using sort_tests::only_less;
using sort_tests::record16;
using sort_tests::Sorting;
using support::pattern;

// Elements with equal keys keep their order through insert_sort.
TEST_P(InsertSort, KeepsEqualKeysInOrder) {
  std::mt19937 g(3);
  for (int t = 0; t < 500; ++t) {
    std::vector<only_less> v(g() % 40);
    for (std::size_t i = 0; i < v.size(); ++i)
      v[i] = {static_cast<int>(g() % 4), static_cast<int>(i)};
    insert_sort(v.begin(), v.end());
    const bool stable =
        std::is_sorted(v.begin(), v.end(), [](const only_less& a, const only_less& b) {
          return a.key < b.key || (a.key == b.key && a.tag < b.tag);
        });
    ASSERT_TRUE(stable);
  }
}

// The element types of the throwing tests, each made from an int key and
// read back to it.
template <class T>
T element_of(int k) {
  if constexpr (std::same_as<T, std::string>) {
    return std::to_string(k);
  } else if constexpr (std::same_as<T, record16>) {
    return {k, k, 0.5F};
  } else {
    return k;
  }
}
int element_key(int x) {
  return x;
}
int element_key(const std::string& x) {
  return std::stoi(x);
}
int element_key(const record16& x) {
  return x.key;
}

// Sorts values of type T made from `keys` by `sort` under a comparison that
// throws on its k-th call, for several k: afterwards the range must hold
// exactly the elements it held before, whichever path the sort was on, and
// where nothing was thrown it must be sorted.
template <class T, class Sort>
void expect_kept_through_throws(const std::vector<int>& keys, Sort sort, const std::string& what) {
  struct thrown {};
  const auto n = static_cast<long long>(keys.size());
  const long long total = n * 20;
  for (long long k : {1LL, 7LL, n, total / 3, total}) {
    std::vector<T> v;
    v.reserve(keys.size());
    for (int x : keys) v.push_back(element_of<T>(x));
    long long calls = 0;
    bool threw = false;
    try {
      sort(v, [&](const T& a, const T& b) {
        if (++calls == k) throw thrown{};
        return element_key(a) < element_key(b);
      });
    } catch (const thrown&) {
      threw = true;
    }
    std::vector<int> got;
    got.reserve(v.size());
    for (const T& x : v) got.push_back(element_key(x));
    if (!threw) {
      ASSERT_TRUE(std::is_sorted(got.begin(), got.end())) << what << ", throwing at " << k;
    }
    std::sort(got.begin(), got.end());
    auto expected = keys;
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(got, expected) << what << ", throwing at " << k;
  }
}

// A comparison that may throw: strings go by blocks and moves through a
// hole, ints and 16-byte records by the branch-free partitions, which hold
// values aside, and all of them by blocks where a fifth of the keys stand
// out of order; the insertion holds one element at a time.
TEST_P(Sorting, KeepsEveryElementWhenTheComparisonThrows) {
  std::mt19937 g(13);
  for (int n : {3, insertion_limit - 1, insertion_limit, insertion_limit + 1, 64, 300, 100'000}) {
    for (const pattern p :
         {pattern::shuffled, pattern::descending, pattern::few_distinct, pattern::organ_pipe,
          pattern::swaps_10pct, pattern::random_tail, pattern::random_head}) {
      if (n > 300 && p != pattern::shuffled && p != pattern::swaps_10pct &&
          p != pattern::random_tail && p != pattern::random_head) {
        continue;
      }
      const auto keys = support::input(p, n, g);
      for (bool insertion : {false, true}) {
        if (insertion && n > 300) continue;
        const auto sort = [insertion](auto& range, auto comp) {
          if (insertion) {
            insert_sort(range, comp);
          } else {
            isort(range, comp);
          }
        };
        const std::string what = std::string(insertion ? "insert_sort" : "isort") + " on " +
                                 name(p) + " of " + std::to_string(n);
        expect_kept_through_throws<std::string>(keys, sort, "strings, " + what);
        expect_kept_through_throws<int>(keys, sort, "ints, " + what);
        expect_kept_through_throws<record16>(keys, sort, "records, " + what);
      }
    }
  }
}

}  // namespace
