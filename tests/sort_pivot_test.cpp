// SPDX-License-Identifier: BSL-1.0
// The pivot choices, each on its own, and the bounds that no comparison of
// the sort's loop reads past.
#include <cstdlib>
#include <functional>
#include <numeric>

#include "sort_support.hpp"

namespace {

namespace sad = sequence_algorithms::detail;
using sort_tests::insertion_limit;

// The median of three orders its three elements, on every arrangement of
// three keys, equal keys included: ints on the branch-free path, strings on
// the one that swaps.
TEST(PivotChoice, MedianOfThreeOrdersEveryArrangement) {
  const std::vector<std::vector<int>> multisets{{0, 1, 2}, {0, 0, 1}, {0, 1, 1}, {0, 0, 0}};
  auto lt = std::less<>{};
  for (auto keys : multisets) {
    do {
      auto sorted_keys = keys;
      std::sort(sorted_keys.begin(), sorted_keys.end());
      auto ints = keys;
      sad::sort3(ints.begin(), ints.begin() + 1, ints.begin() + 2, lt);
      EXPECT_EQ(ints, sorted_keys);
      std::vector<std::string> texts(keys.size());
      std::transform(keys.begin(), keys.end(), texts.begin(),
                     [](int k) { return std::to_string(k); });
      sad::sort3(texts.begin(), texts.begin() + 1, texts.begin() + 2, lt);
      std::vector<int> from_texts(texts.size());
      std::transform(texts.begin(), texts.end(), from_texts.begin(),
                     [](const std::string& t) { return std::stoi(t); });
      EXPECT_EQ(from_texts, sorted_keys);
    } while (std::next_permutation(keys.begin(), keys.end()));
  }
}

// The median of medians leaves at least 3 ceil(g / 2) - 1 other elements not
// greater than it, and as many not less, for g groups of five: on shuffled
// keys, few distinct ones, and groups laid out so that the bound is tight
// (half of them five low keys, half three low and two high). Under every
// kernel set, since the groups are sorted by its insertion.
TEST(PivotChoice, MedianOfMediansLeavesItsShareOnEachSide) {
  std::mt19937 g(41);
  support::for_each_kernel_set([&](auto set) {
    using K = decltype(set);
    if (!K::supported()) return;
    for (int n : {insertion_limit + 1, insertion_limit + 2, 99, 100, 101, 1000, 4099}) {
      const int groups = n / static_cast<int>(sad::selection_group);
      const int share = 3 * ((groups + 1) / 2) - 1;
      std::vector<int> tight;
      for (int q = 0; q < groups; ++q) {
        for (int i = 0; i < 5; ++i) tight.push_back(q >= groups / 2 && i >= 3 ? n + q : q);
      }
      tight.resize(static_cast<std::size_t>(n), -1);
      for (int distinct : {0, 3, -1}) {
        std::vector<int> keys = tight;
        if (distinct >= 0) {
          for (int i = 0; i < n; ++i) {
            keys[static_cast<std::size_t>(i)] = distinct == 0 ? i : i % distinct;
          }
          std::shuffle(keys.begin(), keys.end(), g);
        }
        auto v = keys;
        auto ops = support::ops_for<K, int>();
        const std::string what = std::string(K::name) + ", " + std::to_string(n) +
                                 (distinct < 0 ? " laid out tight" : " shuffled, distinct ") +
                                 std::to_string(distinct);
        ASSERT_TRUE(sad::choose_pivot_by_selection(v.data(), v.data() + v.size(), ops)) << what;
        ASSERT_TRUE(std::is_permutation(v.begin(), v.end(), keys.begin(), keys.end())) << what;
        const int pivot = v.front();
        const auto not_greater =
            std::count_if(v.begin() + 1, v.end(), [&](int x) { return x <= pivot; });
        const auto not_less =
            std::count_if(v.begin() + 1, v.end(), [&](int x) { return x >= pivot; });
        EXPECT_GE(not_greater, share) << what;
        EXPECT_GE(not_less, share) << what;
      }
    }
  });
}

// Above ninther_limit the pivot is the median of three medians of three:
// on shuffled keys its rank lies nearer the middle, on average, than one
// median of three can put it, which is what makes it worth its comparisons.
TEST(PivotChoice, NintherIsNearTheMedian) {
  // From each limit the ninther is taken: the scalar leaves' and the
  // kernel sets', whose first partitioned range is just past the leaves.
  for (const auto from : {sad::ninther_limit, sad::kernel_ninther_limit}) {
    const int limit = static_cast<int>(from);
    for (int n : {limit + 1, 8 * limit, static_cast<int>(sad::sampled_pivot_limit) - 1}) {
      double off_middle = 0;  // |rank - n / 2| / n, summed
      const int seeds = 200;
      for (int seed = 0; seed < seeds; ++seed) {
        std::mt19937 g(static_cast<unsigned>(seed));
        std::vector<int> v(static_cast<std::size_t>(n));
        std::iota(v.begin(), v.end(), 0);
        std::shuffle(v.begin(), v.end(), g);
        std::less<> lt;
        sad::choose_pivot(v.begin(), v.end(), lt, from);
        off_middle += std::abs(v.front() - n / 2) / static_cast<double>(n);
      }
      // About 0.13 for the ninther, 0.19 for a single median of three.
      EXPECT_LT(off_middle / seeds, 0.17) << n << ", the ninther from " << limit;
    }
  }
}

// Two sorted runs: the element that sorting would put at n / 2 is moved to
// the front, the rest kept; where the runs do not qualify (the first shorter
// than a quarter, no second run, a second part out of order), false and the
// range unchanged.
TEST(PivotChoice, MedianOfTwoRuns) {
  std::mt19937 g(43);
  auto lt = std::less<>{};
  for (int n : {insertion_limit + 1, 40, 100, 1001}) {
    for (int first : {n / 4 - 1, n / 4, n / 3, n / 2, n - 1, n}) {
      for (int distinct : {0, 3}) {
        for (bool second_in_order : {true, false}) {
          std::vector<int> v(static_cast<std::size_t>(n));
          for (int& x : v) x = static_cast<int>(distinct == 0 ? g() % 100'000 : g() % 3);
          const auto mid = v.begin() + first;
          std::sort(v.begin(), mid);
          std::sort(mid, v.end());
          if (!second_in_order) {
            if (v.end() - mid < 2 || *mid == v.back()) continue;
            std::iter_swap(mid, v.end() - 1);
          }
          const auto before = v;
          const std::string what = std::to_string(first) + " then " + std::to_string(n - first) +
                                   (second_in_order ? "" : " out of order") + ", distinct " +
                                   std::to_string(distinct);
          const bool qualifies = first >= n / 4 && first < n && second_in_order;
          ASSERT_EQ(sad::choose_pivot_of_runs(v.begin(), v.begin() + first, v.end(), lt), qualifies)
              << what;
          if (!qualifies) {
            EXPECT_EQ(v, before) << what;
            continue;
          }
          auto sorted_keys = before;
          std::sort(sorted_keys.begin(), sorted_keys.end());
          EXPECT_EQ(v.front(), sorted_keys[static_cast<std::size_t>(n / 2)]) << what;
          EXPECT_TRUE(std::is_permutation(v.begin(), v.end(), before.begin(), before.end()))
              << what;
        }
      }
    }
  }
}

// The median of a sample of about sqrt(n) keys lies near the true median of
// shuffled distinct keys: closer the larger the range, so its parts shrink
// by about half each level. From sampled_pivot_limit on, and at the limit.
TEST(PivotChoice, SamplePivotIsNearTheMedian) {
  const int limit = static_cast<int>(sad::sampled_pivot_limit);
  struct size_case {
    int n;
    double slack;  // the pivot's rank may lie this share of n from n / 2
  };
  for (const size_case c :
       {size_case{limit, 0.3}, size_case{limit + 1, 0.3}, size_case{64 * limit, 0.125}}) {
    for (unsigned seed = 0; seed < 10; ++seed) {
      std::mt19937 g(seed);
      std::vector<int> keys(static_cast<std::size_t>(c.n));
      std::iota(keys.begin(), keys.end(), 0);
      std::shuffle(keys.begin(), keys.end(), g);
      auto v = keys;
      sad::sort_ops<sad::scalar_kernels,
                    sad::projected_less<sequence_algorithms::less, std::identity>>
          ops{};
      const std::string what = std::to_string(c.n) + ", seed " + std::to_string(seed);
      ASSERT_TRUE(sad::choose_pivot_by_sample(v.begin(), v.end(), ops)) << what;
      auto kept = v;
      std::sort(kept.begin(), kept.end());
      std::sort(keys.begin(), keys.end());
      ASSERT_EQ(kept, keys) << what << ": not a permutation";
      EXPECT_LT(std::abs(v.front() - c.n / 2), c.slack * c.n) << what;
    }
  }
}

// Nothing outside a range is compared: a leaf of none or one element from
// data in runs, and a two-cursor partition in which every element goes
// left, or every one right, of lengths around the four that its cursors
// step. Each comparison checks that what it is given lies inside the range,
// so a scan past either end fails here in every build, not only under
// AddressSanitizer.
TEST(RangeBounds, NothingOutsideTheRangeIsCompared) {
  std::vector<int> buffer(16, 1);
  const int* low = nullptr;
  const int* high = nullptr;
  bool outside = false;
  const auto inside = [&](const int& x) {
    const bool in = &x >= low && &x < high;
    outside = outside || !in;
    return in;
  };
  // Outside the range, "out of order" ends any scan at once.
  auto checked_less = [&](const int& a, const int& b) {
    if (!inside(a) || !inside(b)) return true;
    return a < b;
  };
  sad::sort_ops<sad::scalar_kernels, sad::projected_less<decltype(checked_less), std::identity>>
      ops{{checked_less, {}}};
  for (std::ptrdiff_t n : {0, 1}) {
    const auto first = buffer.begin() + 4;
    low = &*first;
    high = low + n;
    outside = false;
    sad::sort_range(first, first + n, ops,
                    {.leftmost = false,
                     .slow_progress = false,
                     .from_runs = true,
                     .runs_kept = false,
                     .no_order = false});
    EXPECT_FALSE(outside) << "a leaf of " << n << " from data in runs";
  }
  // Outside the range, an exception stops the partition.
  struct left_the_range {};
  for (const bool left : {true, false}) {
    const auto goes_left = [&](const int& x) {
      if (!inside(x)) throw left_the_range{};
      return left;
    };
    for (std::ptrdiff_t n : {1, 2, 3, 4, 5, 8, 9, 13}) {
      const auto first = buffer.begin() + 1;
      low = &*first;
      high = low + n;
      outside = false;
      try {
        EXPECT_EQ(sad::partition_two_cursor(first, first + n, goes_left).left, left ? n : 0);
      } catch (const left_the_range&) {
      }
      EXPECT_FALSE(outside) << "a two-cursor partition of " << n
                            << (left ? ", all left" : ", all right");
    }
  }
}

}  // namespace
