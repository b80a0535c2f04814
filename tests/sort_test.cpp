// SPDX-License-Identifier: BSL-1.0
#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <functional>
#include <iostream>
#include <limits>
#include <list>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "adversary.hpp"
#include "kernels.hpp"
#include "sequence_algorithms.hpp"
#include "support.hpp"

namespace {

// The sorts under test, with the kernel set of the test's instance.
constexpr support::isort_under_test isort{};
constexpr support::insert_sort_under_test insert_sort{};
using sort_inputs::adversary;
using support::pattern;
using support::patterns;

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

// The sorts ask for random access and `<`, and nothing more.
template <class It>
concept sorts = requires(It it) {
  sequence_algorithms::isort(it, it);
  sequence_algorithms::insert_sort(it, it);
};
struct no_less {
  int v;
};
static_assert(sorts<only_less*>);
static_assert(sorts<std::deque<long>::iterator>);
static_assert(!sorts<std::list<int>::iterator>);
static_assert(!sorts<no_less*>);
static_assert(!sorts<std::vector<int>::const_iterator>);

// The sort tests, once for every kernel set.
class Sorting : public support::PerKernelSet {};
class InsertSort : public support::PerKernelSet {};
SHUFFLE_SORT_FOR_EVERY_KERNEL_SET(Sorting);
SHUFFLE_SORT_FOR_EVERY_KERNEL_SET(InsertSort);

// Both sorts, for the tests that hold for either.
struct sorter {
  const char* name;
  void (*run)(std::vector<int>::iterator, std::vector<int>::iterator);
};
const sorter both[] = {
    {"isort", [](auto b, auto e) { isort(b, e); }},
    {"insert_sort", [](auto b, auto e) { insert_sort(b, e); }},
};

void expect_sorts(const sorter& s, std::vector<int> v, const std::string& what) {
  auto expected = v;
  std::sort(expected.begin(), expected.end());
  s.run(v.begin(), v.end());
  ASSERT_EQ(v, expected) << s.name << " on " << what;
}

// Every arrangement up to 8 elements, and every arrangement of multisets
// with repeated values.
TEST_P(Sorting, EveryArrangementOfSmallRanges) {
  std::vector<std::vector<int>> multisets;
  for (std::size_t n = 0; n <= 8; ++n) multisets.push_back(support::sequence<int>(n, -3));
  multisets.push_back({0, 0, 1, 1, 2, 2, 3, 3});
  multisets.push_back({5, 5, 5, 5, 5, 5, 5, 9});
  multisets.push_back({-1, -1, -1, 0, 0, 0, 1, 1});
  for (const auto& s : both) {
    for (auto v : multisets) {
      do {
        expect_sorts(s, v, "an arrangement of " + std::to_string(v.size()));
      } while (std::next_permutation(v.begin(), v.end()));
    }
  }
}

// Patterns at the insertion cutoff, either side of it, and well above it,
// where the sampling, the two-cursor partition and the bounded insertion
// passes take over.
TEST_P(Sorting, PatternsAroundTheCutoff) {
  std::mt19937 g(99);
  for (const auto& s : both) {
    for (const pattern p : patterns) {
      for (int n : {2, 31, 32, 33, 34, 64, 65, 129, 130, 255, 256, 257, 1000, 4099, 70'000}) {
        if (std::string(s.name) == "insert_sort" && n > 1000) continue;
        expect_sorts(s, support::input(p, n, g), std::string(name(p)) + " of " + std::to_string(n));
      }
    }
  }
}

// Many random ranges over tiny alphabets: the equal-key paths of the
// partition get every chance to lose or misplace an element.
TEST_P(Sorting, RandomRangesWithManyDuplicates) {
  std::mt19937 g(5);
  for (int t = 0; t < 3000; ++t) {
    const int n = static_cast<int>(g() % 300);
    const int alphabet = 1 + static_cast<int>(g() % 5);
    std::vector<int> v(static_cast<std::size_t>(n));
    for (auto& x : v) x = static_cast<int>(g() % static_cast<unsigned>(alphabet)) - 2;
    expect_sorts(both[0], v, "a random range");
  }
}

// Comparison counts that pin down where insertion sort takes over. Up to
// insertion_limit elements isort is one insertion sort: n - 1 comparisons
// on ascending keys and n (n - 1) / 2 on descending ones, where each element
// travels to the front. One element more and the range is a run, found and
// finished in linear time, as NearlySortedCostsLinearTime promises; an
// insertion sort there would take n (n - 1) / 2.
TEST_P(InsertSort, ComparisonCounts) {
  constexpr int limit = static_cast<int>(sequence_algorithms::detail::insertion_limit);
  enum class sort_by { insertion, whole_sort };
  struct count_case {
    sort_by sort;
    int n;
    bool descending;
    long long at_most;  // comparisons
    long long at_least;
  };
  const auto exactly = [](sort_by s, int n, bool descending, long long c) {
    return count_case{s, n, descending, c, c};
  };
  const auto ascending_cost = [](int n) { return std::max(n - 1, 0); };
  const auto descending_cost = [](int n) { return n * (n - 1) / 2; };
  std::vector<count_case> cases;
  for (int n : {0, 1, 2, 17, limit, limit + 1}) {
    cases.push_back(exactly(sort_by::insertion, n, false, ascending_cost(n)));
    cases.push_back(exactly(sort_by::insertion, n, true, descending_cost(n)));
  }
  for (int n : {0, 1, 2, 17, limit}) {
    cases.push_back(exactly(sort_by::whole_sort, n, false, ascending_cost(n)));
    cases.push_back(exactly(sort_by::whole_sort, n, true, descending_cost(n)));
  }
  for (int n : {limit + 1, limit + 2, 2 * limit}) {
    cases.push_back({sort_by::whole_sort, n, false, 3LL * n, 0});
    cases.push_back({sort_by::whole_sort, n, true, 3LL * n, 0});
  }
  for (const auto& c : cases) {
    std::vector<only_less> v(static_cast<std::size_t>(c.n));
    for (int i = 0; i < c.n; ++i) v[static_cast<std::size_t>(i)] = {c.descending ? c.n - i : i, 0};
    only_less::comparisons = 0;
    if (c.sort == sort_by::insertion) {
      insert_sort(v.begin(), v.end());
    } else {
      isort(v.begin(), v.end());
    }
    const std::string what = std::string(c.sort == sort_by::insertion ? "insert_sort" : "isort") +
                             (c.descending ? ", descending " : ", ascending ") +
                             std::to_string(c.n);
    EXPECT_LE(only_less::comparisons, c.at_most) << what;
    EXPECT_GE(only_less::comparisons, c.at_least) << what;
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end(), [](const only_less& a, const only_less& b) {
      return a.key < b.key;
    })) << what;
  }
}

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

// ------------------------------------------------------------ pivot choice

namespace sad = sequence_algorithms::detail;
constexpr int insertion_limit = static_cast<int>(sad::insertion_limit);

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

// Nothing outside a range is compared: a leaf of none or one element from
// data in runs, and a two-cursor partition in which every element goes
// left. Each comparison checks that what it is given lies inside the range,
// so a scan past either end fails here in every build, not only under
// AddressSanitizer.
TEST(RangeBounds, NothingOutsideTheRangeIsCompared) {
  std::vector<int> buffer{9, 8, 7, 6, 5, 4, 3, 2};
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
    sad::sort_range(
        first, first + n, ops,
        {.leftmost = false, .slow_progress = false, .from_runs = true, .no_order = false});
    EXPECT_FALSE(outside) << "a leaf of " << n << " from data in runs";
  }
  for (std::ptrdiff_t n : {1, 2, 5}) {
    const auto first = buffer.begin() + 1;
    low = &*first;
    high = low + n;
    outside = false;
    const auto parts = sad::partition_two_cursor(first, first + n, inside);
    EXPECT_FALSE(outside) << "a two-cursor partition of " << n;
    EXPECT_EQ(parts.left, n);
  }
}

// Integer keys under `<` and `>` take each kernel set's partition and
// insertion: the result must be the scalar sort's, element for element, at
// every size up to 300 and a few larger ones, on every pattern.
template <class T>
class KernelSets : public testing::Test {};
using key_types = testing::Types<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                                 std::int32_t, std::uint32_t, std::int64_t, std::uint64_t>;
TYPED_TEST_SUITE(KernelSets, key_types);

TYPED_TEST(KernelSets, SortAsTheScalarSetDoes) {
  using T = TypeParam;
  namespace sad = sequence_algorithms::detail;
  std::mt19937 g(31);
  std::vector<int> sizes;
  for (int n = 0; n <= 300; ++n) sizes.push_back(n);
  sizes.insert(sizes.end(), {1000, 4099, 100'000});
  support::for_each_kernel_set([&](auto set) {
    using K = decltype(set);
    if (!K::supported()) {
      std::cout << "skipped: this machine does not run the " << K::name << " kernel set\n";
      return;
    }
    for (const pattern p : patterns) {
      for (int n : sizes) {
        std::vector<T> v;
        for (int k : support::input(p, n, g)) {
          // Spread the keys over the type's whole range, extremes included.
          v.push_back(static_cast<T>(static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) *
                                     0x9E3779B97F4A7C15u));
        }
        const std::string what = std::string(K::name) + ", " + name(p) + " of " + std::to_string(n);
        auto scalar = v;
        sad::sort_with<sad::scalar_kernels>(scalar);
        auto vector = v;
        sad::sort_with<K>(vector);
        ASSERT_EQ(vector, scalar) << what;
        ASSERT_TRUE(std::is_sorted(vector.begin(), vector.end())) << what;
        if (n <= 32) {
          auto inserted = v;
          sad::insert_sort_with<K>(inserted.begin(), inserted.end());
          ASSERT_EQ(inserted, scalar) << "insert_sort, " << what;
        }
        // Under std::greater the keys go the other way, on both sorts.
        std::reverse(scalar.begin(), scalar.end());
        auto down = v;
        sad::sort_with<K>(down, std::greater<>{});
        ASSERT_EQ(down, scalar) << "std::greater, " << what;
        if (n <= 32) {
          down = v;
          sad::insert_sort_with<K>(down, std::greater<>{});
          ASSERT_EQ(down, scalar) << "insert_sort, std::greater, " << what;
        }
      }
    }
  });
}

// Floating-point keys under `<` and `>` are sorted by their bits mapped to
// integers: the numbers in order, -0 before +0, every NaN after every
// number. Each kernel set must give the scalar set's bits exactly, and those
// bits must be the input's.
template <class F>
class FloatKeys : public testing::Test {};
using float_types = testing::Types<float, double>;
TYPED_TEST_SUITE(FloatKeys, float_types);

TYPED_TEST(FloatKeys, NumbersInOrderThenEveryNaN) {
  using F = TypeParam;
  using U = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  using limits = std::numeric_limits<F>;
  namespace sad = sequence_algorithms::detail;
  const auto bits = [](const std::vector<F>& v) {
    std::vector<U> b(v.size());
    std::transform(v.begin(), v.end(), b.begin(), [](F x) { return std::bit_cast<U>(x); });
    return b;
  };
  const auto sorted_bits = [&](const std::vector<F>& v) {
    auto b = bits(v);
    std::sort(b.begin(), b.end());
    return b;
  };
  const U sign = U{1} << (8 * sizeof(U) - 1);
  const F specials[] = {
      limits::quiet_NaN(),
      std::bit_cast<F>(static_cast<U>(std::bit_cast<U>(limits::quiet_NaN()) | sign)),
      std::bit_cast<F>(static_cast<U>(std::bit_cast<U>(limits::quiet_NaN()) + 1)),
      limits::infinity(),
      -limits::infinity(),
      F{0},
      -F{0},
      limits::denorm_min(),
      -limits::denorm_min(),
      limits::min(),
      limits::lowest(),
      limits::max(),
      F{1},
      F{-1}};
  std::mt19937 g(17);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(specials)) - 1);
  std::normal_distribution<F> normal;
  // Named inputs: specials among numbers, specials alone, all equal, all NaN.
  std::vector<std::pair<std::string, std::vector<F>>> inputs;
  for (int n : {0, 1, 2, 31, 32, 33, 100, 257, 1000, 50'000}) {
    std::vector<F> mixed;
    std::vector<F> special;
    for (int i = 0; i < n; ++i) {
      mixed.push_back(g() % 8 == 0 ? specials[pick(g)] : normal(g));
      special.push_back(specials[pick(g)]);
    }
    inputs.emplace_back("specials among numbers, " + std::to_string(n), mixed);
    inputs.emplace_back("specials alone, " + std::to_string(n), special);
    inputs.emplace_back("all -0, " + std::to_string(n),
                        std::vector<F>(static_cast<std::size_t>(n), -F{0}));
    inputs.emplace_back("all NaN, " + std::to_string(n),
                        std::vector<F>(static_cast<std::size_t>(n), limits::quiet_NaN()));
  }
  for (const auto& input : inputs) {
    const std::string& what = input.first;
    const std::vector<F>& v = input.second;
    for (bool down : {false, true}) {
      const std::string how = what + (down ? ", std::greater" : "");
      auto scalar = v;
      if (down) {
        sad::sort_with<sad::scalar_kernels>(scalar, std::greater<>{});
      } else {
        sad::sort_with<sad::scalar_kernels>(scalar);
      }
      ASSERT_EQ(sorted_bits(scalar), sorted_bits(v)) << how << ": not the input's bits";
      const auto numbers_end =
          std::find_if(scalar.begin(), scalar.end(), [](F x) { return std::isnan(x); });
      ASSERT_TRUE(std::all_of(numbers_end, scalar.end(), [](F x) { return std::isnan(x); }))
          << how << ": a number after a NaN";
      if (down) {
        ASSERT_TRUE(std::is_sorted(scalar.begin(), numbers_end, std::greater<>{})) << how;
      } else {
        ASSERT_TRUE(std::is_sorted(scalar.begin(), numbers_end)) << how;
      }
      support::for_each_kernel_set([&](auto set) {
        using K = decltype(set);
        if (!K::supported()) return;
        auto got = v;
        if (down) {
          sad::sort_with<K>(got, std::greater<>{});
        } else {
          sad::sort_with<K>(got);
        }
        ASSERT_EQ(bits(got), bits(scalar)) << K::name << ", " << how;
      });
    }
  }
}

// ------------------------------------------------------------ element types

// Element types that the concepts admit, each made from an int key.
struct no_default {  // trivially copyable, no default constructor
  explicit no_default(int k) : v(k) {}
  int v;
  friend bool operator<(const no_default& a, const no_default& b) { return a.v < b.v; }
  int key() const { return v; }
};
struct move_only {
  explicit move_only(int k) : p(std::make_unique<int>(k)) {}
  std::unique_ptr<int> p;
  friend bool operator<(const move_only& a, const move_only& b) { return *a.p < *b.p; }
  int key() const { return *p; }
};
struct text {  // the key's distance from INT_MIN in ten digits, so text order is key order
  explicit text(int k) : s(std::to_string(std::int64_t{k} - std::numeric_limits<int>::min())) {
    s.insert(0, 10 - s.size(), '0');
  }
  std::string s;
  friend bool operator<(const text& a, const text& b) { return a.s < b.s; }
  int key() const { return static_cast<int>(std::stoll(s) + std::numeric_limits<int>::min()); }
};
template <std::size_t bytes>
struct sized {  // a key padded to `bytes`, compared without throwing
  explicit sized(int k) : v(k) {}
  int v;
  std::array<char, bytes - sizeof(int)> pad{};
  friend bool operator<(const sized& a, const sized& b) noexcept { return a.v < b.v; }
  int key() const { return v; }
};
struct byte_key {  // 1 byte: keys are reduced mod 256
  explicit byte_key(int k) : v(static_cast<unsigned char>(k)) {}
  unsigned char v;
  friend bool operator<(const byte_key& a, const byte_key& b) noexcept { return a.v < b.v; }
  int key() const { return v; }
};
struct int_less {  // `<` returns an int that is 2 for true
  explicit int_less(int k) : v(k) {}
  int v;
  friend int operator<(const int_less& a, const int_less& b) noexcept { return a.v < b.v ? 2 : 0; }
  int key() const { return v; }
};
struct truth {  // a class convertible to bool
  bool b;
  operator bool() const noexcept { return b; }  // NOLINT(google-explicit-constructor)
};
struct class_less {
  explicit class_less(int k) : v(k) {}
  int v;
  friend truth operator<(const class_less& a, const class_less& b) noexcept { return {a.v < b.v}; }
  int key() const { return v; }
};
static_assert(!std::is_default_constructible_v<no_default> &&
              std::is_trivially_copyable_v<no_default>);
static_assert(sizeof(sized<16>) == 16 && sizeof(sized<64>) == 64 && sizeof(byte_key) == 1);

template <class T>
class ElementTypes : public testing::Test {};
using element_types = testing::Types<no_default, move_only, text, byte_key, sized<16>, sized<64>,
                                     int_less, class_less>;
TYPED_TEST_SUITE(ElementTypes, element_types);

// Both sorts over every pattern, at sizes that reach every partition: the
// keys must come out as std::sort puts them.
TYPED_TEST(ElementTypes, SortedLikeStdSort) {
  std::mt19937 g(7);
  for (const pattern p : patterns) {
    for (int n : {0, 1, 33, 100, 1000, 5000}) {
      const auto keys = support::input(p, n, g);
      for (bool insertion : {false, true}) {
        if (insertion && n > 1000) continue;
        std::vector<TypeParam> v;
        v.reserve(keys.size());
        for (int k : keys) v.emplace_back(k);
        std::vector<int> expected;
        expected.reserve(v.size());
        for (const auto& x : v) expected.push_back(x.key());
        std::sort(expected.begin(), expected.end());
        if (insertion) {
          insert_sort(v.begin(), v.end());
        } else {
          isort(v.begin(), v.end());
        }
        std::vector<int> got;
        got.reserve(v.size());
        for (const auto& x : v) got.push_back(x.key());
        ASSERT_EQ(got, expected) << (insertion ? "insert_sort" : "isort") << " on " << name(p)
                                 << " of " << n;
      }
    }
  }
}

// Comparisons that are not strict weak orders: the result is not sorted,
// but isort must stay inside the range, keep every element and finish
// within 30 n log2 n comparisons, on every partition: the fulcrum (int),
// the blocks (strings) and the branch-free one over a deque.
TEST_P(Sorting, ComparisonsThatAreNoOrderFinishWithinTheBound) {
  struct broken {
    const char* name;
    int distinct;  // keys drawn from this many values; 0: all keys distinct
    bool (*less)(int, int, std::mt19937&);
  };
  const broken comparisons[] = {
      {"<= on equal keys", 16, [](int a, int b, std::mt19937&) { return a <= b; }},
      {"<= on distinct keys", 0, [](int a, int b, std::mt19937&) { return a <= b; }},
      {"always true", 16, [](int, int, std::mt19937&) { return true; }},
      {"always false", 16, [](int, int, std::mt19937&) { return false; }},
      {"a coin toss", 16, [](int, int, std::mt19937& coin) { return (coin() & 1) != 0; }},
  };
  std::mt19937 g(1);
  for (const auto& c : comparisons) {
    for (int n : {1000, 10'000, 100'000}) {
      std::vector<int> keys(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) {
        keys[static_cast<std::size_t>(i)] =
            c.distinct != 0 ? static_cast<int>(g() % static_cast<unsigned>(c.distinct)) : i;
      }
      std::shuffle(keys.begin(), keys.end(), g);
      auto expected = keys;
      std::sort(expected.begin(), expected.end());
      const double bound = 30 * n * std::log2(n);
      const auto expect_within = [&](const char* path, long long calls, std::vector<int> got) {
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, expected) << c.name << ", " << path << ", " << n;
        EXPECT_LE(static_cast<double>(calls), bound) << c.name << ", " << path << ", " << n;
      };
      std::mt19937 coin(2);
      long long calls = 0;
      const auto count = [&](int a, int b) {
        ++calls;
        return c.less(a, b, coin);
      };

      auto ints = keys;
      isort(ints, count);
      expect_within("int", std::exchange(calls, 0), ints);

      std::vector<std::string> words;
      words.reserve(keys.size());
      for (int k : keys) words.push_back(std::to_string(k));
      isort(words, [&](const std::string& a, const std::string& b) {
        return count(std::stoi(a), std::stoi(b));
      });
      std::vector<int> from_words;
      from_words.reserve(words.size());
      for (const auto& w : words) from_words.push_back(std::stoi(w));
      expect_within("string", std::exchange(calls, 0), from_words);

      std::deque<int> d(keys.begin(), keys.end());
      isort(d, count);
      expect_within("deque", std::exchange(calls, 0), {d.begin(), d.end()});

      if (n == 1000) {  // insertion is quadratic, so only the permutation is promised
        auto inserted = keys;
        insert_sort(inserted, count);
        calls = 0;
        expect_within("insert_sort", 0, inserted);
      }
    }
  }

  // NaN is unordered against everything: a real input of the same kind.
  std::vector<double> reals(10'000);
  for (auto& x : reals) x = g() % 3 == 0 ? std::nan("") : static_cast<double>(g() % 100);
  const auto nans =
      std::count_if(reals.begin(), reals.end(), [](double x) { return std::isnan(x); });
  isort(reals.begin(), reals.end());
  EXPECT_EQ(std::count_if(reals.begin(), reals.end(), [](double x) { return std::isnan(x); }),
            nans);
}

// A 16-byte record, trivially copied: the fulcrum partition holds such
// values aside.
struct record16 {
  std::int64_t id;
  std::int32_t key;
  float weight;
};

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
// values aside; the insertion holds one element at a time.
TEST_P(Sorting, KeepsEveryElementWhenTheComparisonThrows) {
  std::mt19937 g(13);
  for (int n : {3, 31, 32, 33, 64, 300, 100'000}) {
    for (const pattern p :
         {pattern::shuffled, pattern::descending, pattern::few_distinct, pattern::organ_pipe}) {
      if (n > 300 && p != pattern::shuffled) continue;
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

// ------------------------------------------------------------ interface

// The comparison, projection and range forms, on a vector, a deque and a C
// array; the range forms return the end.
TEST_P(Sorting, ComparisonProjectionAndRangeForms) {
  std::mt19937 g(4);
  const auto keys = support::input(pattern::shuffled, 3000, g);
  auto descending = keys;
  std::sort(descending.begin(), descending.end(), std::greater<>{});

  for (bool insertion : {false, true}) {
    const auto sort_range = [&](auto& r, auto... how) {
      return insertion ? insert_sort(r, how...) : isort(r, how...);
    };
    std::vector<int> v = keys;
    EXPECT_EQ(sort_range(v, std::greater<>{}), v.end());
    EXPECT_EQ(v, descending);

    std::deque<int> d(keys.begin(), keys.end());
    EXPECT_EQ(sort_range(d, sequence_algorithms::less{}, std::negate<>{}), d.end());
    EXPECT_TRUE(std::equal(d.begin(), d.end(), descending.begin(), descending.end()));

    int a[3000];
    std::copy(keys.begin(), keys.end(), a);
    EXPECT_EQ(sort_range(a, std::less<>{}), std::end(a));
    EXPECT_TRUE(std::is_sorted(std::begin(a), std::end(a)));

    struct record {
      std::string name;
      int age;
    };
    std::vector<record> people;
    people.reserve(keys.size());
    for (int k : keys) people.push_back({std::to_string(k), k % 90});
    if (insertion) {
      insert_sort(people.begin(), people.end(), {}, &record::age);
    } else {
      isort(people.begin(), people.end(), std::greater<>{}, &record::age);
    }
    EXPECT_TRUE(std::is_sorted(people.begin(), people.end(), [&](const record& x, const record& y) {
      return insertion ? x.age < y.age : x.age > y.age;
    }));
  }
}

bool descending_int(int a, int b) {
  return a > b;
}

// The forms people write, each on both sorts: the result must be ordered by
// that same comparison, not only a permutation, so that a path which
// ignores the comparison (or flips it) is caught. Sizes reach the
// insertion, the branch-free and the fulcrum partitions.
TEST_P(Sorting, EveryFormSortsByItsOwnComparison) {
  using ints = std::vector<int>;
  using records = std::vector<record16>;
  const auto by_key = [](const record16& a, const record16& b) { return a.key < b.key; };
  const auto by_key_down = [](const record16& a, const record16& b) { return a.key > b.key; };
  const std::function<bool(int, int)> wrapped = [](int a, int b) { return a > b; };
  struct form {
    const char* name;
    std::function<void(ints&, bool)> sort_ints;        // null if it sorts records
    std::function<void(records&, bool)> sort_records;  // null if it sorts ints
    std::function<bool(int, int)> ordered;             // on the keys, as the form sorts them
  };
  const auto on_both = [](auto run) {
    return [run](auto& v, bool insertion) {
      if (insertion) {
        run(v, [](auto& r, auto... how) { insert_sort(r, how...); });
      } else {
        run(v, [](auto& r, auto... how) { isort(r, how...); });
      }
    };
  };
  const std::less<> up;
  const std::greater<> down;
  const form forms[] = {
      {"plain lambda",
       on_both([](ints& v, auto s) { s(v, [](int a, int b) { return a > b; }); }),
       {},
       down},
      {"noexcept lambda",
       on_both([](ints& v, auto s) { s(v, [](int a, int b) noexcept { return a > b; }); }),
       {},
       down},
      {"function pointer", on_both([](ints& v, auto s) { s(v, &descending_int); }), {}, down},
      {"std::function", on_both([wrapped](ints& v, auto s) { s(v, wrapped); }), {}, down},
      {"std::greater", on_both([](ints& v, auto s) { s(v, std::greater<>{}); }), {}, down},
      {"projection",
       on_both([](ints& v, auto s) { s(v, std::less<>{}, std::negate<>{}); }),
       {},
       down},
      {"lambda on records", {}, on_both([by_key](records& v, auto s) { s(v, by_key); }), up},
      {"lambda on records, descending",
       {},
       on_both([by_key_down](records& v, auto s) { s(v, by_key_down); }),
       down},
      {"member projection",
       {},
       on_both([](records& v, auto s) { s(v, std::less<>{}, &record16::key); }),
       up},
      {"member projection, descending",
       {},
       on_both([](records& v, auto s) { s(v, std::greater<>{}, &record16::key); }),
       down},
  };
  std::mt19937 g(4);
  for (const auto& f : forms) {
    for (int n : {20, 200, 3000}) {
      for (const pattern p : {pattern::shuffled, pattern::ascending, pattern::few_distinct}) {
        const auto keys = support::input(p, n, g);
        for (bool insertion : {false, true}) {
          if (insertion && n > 200) continue;
          std::vector<int> got;
          if (f.sort_ints) {
            got = keys;
            f.sort_ints(got, insertion);
          } else {
            records v;
            v.reserve(keys.size());
            for (int k : keys) v.push_back({k, k, 0.5F});
            f.sort_records(v, insertion);
            for (const auto& r : v) got.push_back(r.key);
          }
          const std::string what = std::string(f.name) + (insertion ? ", insert_sort" : ", isort") +
                                   " on " + name(p) + " of " + std::to_string(n);
          EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), f.ordered)) << what;
          EXPECT_TRUE(std::is_permutation(got.begin(), got.end(), keys.begin(), keys.end()))
              << what;
        }
      }
    }
  }
}

// volatile elements sort in every form, as std::sort sorts them.
TEST_P(Sorting, VolatileElements) {
  std::mt19937 g(6);
  const auto keys = support::input(pattern::shuffled, 500, g);
  auto sorted_keys = keys;
  std::sort(sorted_keys.begin(), sorted_keys.end());
  const auto check = [&](auto sort, bool descending, const char* what) {
    volatile int a[500];
    for (std::size_t i = 0; i < keys.size(); ++i) a[i] = keys[i];
    sort(a);
    std::vector<int> got(std::begin(a), std::end(a));
    if (descending) std::reverse(got.begin(), got.end());
    EXPECT_EQ(got, sorted_keys) << what;
  };
  check([](volatile int(&a)[500]) { isort(a, a + 500); }, false, "isort");
  check([](volatile int(&a)[500]) { isort(a); }, false, "isort, range");
  check([](volatile int(&a)[500]) { isort(a, std::greater<>{}); }, true, "isort, std::greater");
  check([](volatile int(&a)[500]) { isort(a, [](int x, int y) { return x < y; }); }, false,
        "isort, lambda");
  check([](volatile int(&a)[500]) { insert_sort(a, a + 500); }, false, "insert_sort");
  check([](volatile int(&a)[500]) { insert_sort(a, std::greater<>{}); }, true,
        "insert_sort, std::greater");
}

// --------------------------------------------------------- comparison counts

// Under the adversary the sort stays within a few n log2 n comparisons, on
// the two-cursor path (a comparison that may throw) and on the branch-free
// one, and the figure does not grow with n.
TEST_P(Sorting, DefeatsTheQuicksortAdversary) {
  for (bool fast_path : {false, true}) {
    double previous = 0;
    for (int n : {1 << 12, 1 << 15}) {
      adversary a(static_cast<std::size_t>(n));
      auto items = support::sequence<int>(static_cast<std::size_t>(n), 0);
      if (fast_path) {
        isort(items, [&a](int x, int y) noexcept { return a.less(x, y); });
      } else {
        isort(items, [&a](int x, int y) { return a.less(x, y); });
      }
      EXPECT_TRUE(std::is_sorted(items.begin(), items.end(),
                                 [&a](int x, int y) { return a.value(x) < a.value(y); }));
      const double per_n_log_n = static_cast<double>(a.comparisons()) / (n * std::log2(n));
      EXPECT_LT(per_n_log_n, 10) << n << (fast_path ? ", branch-free" : ", two-cursor");
      if (previous != 0) {
        EXPECT_LT(per_n_log_n, previous * 1.25) << n;
      }
      previous = per_n_log_n;
    }
  }
}

// Equal keys are gathered once a pivot repeats: comparisons stay linear in
// the range, not n log n, and far from quadratic.
TEST_P(Sorting, EqualKeysCostLinearTime) {
  std::mt19937 g(8);
  struct input {
    const char* name;
    int n;
    double per_element;  // comparisons per element allowed
  } inputs[] = {{"two values", 1 << 20, 3.5}, {"99% equal", 100'000, 4}, {"equal", 100'000, 1.01}};
  for (const auto& in : inputs) {
    std::vector<only_less> v(static_cast<std::size_t>(in.n), {7, 0});
    for (auto& x : v) {
      if (std::string(in.name) == "two values") x.key = static_cast<int>(g() % 2);
      if (std::string(in.name) == "99% equal" && g() % 100 == 0) x.key = static_cast<int>(g());
    }
    only_less::comparisons = 0;
    isort(v.begin(), v.end());
    EXPECT_LT(static_cast<double>(only_less::comparisons), in.per_element * in.n) << in.name;
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
  }
}

// Ranges that are sorted, or sorted but for a few elements appended, are
// finished in linear time: a scan, then a bounded insertion of the tail.
TEST_P(Sorting, NearlySortedCostsLinearTime) {
  std::mt19937 g(9);
  const int n = 100'000;
  for (const pattern p : {pattern::ascending, pattern::descending, pattern::equal,
                          pattern::push_front, pattern::push_middle}) {
    const auto keys = support::input(p, n, g);
    std::vector<only_less> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {keys[i], 0};
    only_less::comparisons = 0;
    isort(v.begin(), v.end());
    EXPECT_LT(only_less::comparisons, 3 * n) << name(p);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << name(p);
  }
}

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

// Keys whose counts halve, the largest key first: n / 2 copies of it, n / 4
// of the next, and so on. Each pivot's copies go right of it and leave a
// right part a little shorter than the left, whose pivot is again a copy:
// gathered in one pass, the whole sort takes about 3.1 comparisons an
// element; partitioned as if they were new, the copies cost 3.8.
TEST_P(Sorting, EqualKeysOfAShorterRightPartAreGathered) {
  const int n = 1 << 20;
  std::vector<only_less> v;
  for (int key = 1000, left = n; left > 0; --key) {
    const int copies = std::max(1, left / 2);
    v.insert(v.end(), static_cast<std::size_t>(copies), {key, 0});
    left -= copies;
  }
  std::mt19937 g(8);
  std::shuffle(v.begin(), v.end(), g);
  only_less::comparisons = 0;
  isort(v.begin(), v.end());
  EXPECT_LT(static_cast<double>(only_less::comparisons), 3.4 * n);
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end()));
}

// A value that is costly to move: a string, and a counted key.
struct costly {
  std::string text;
  int key;
  static inline long long comparisons = 0;
  friend bool operator<(const costly& a, const costly& b) {
    ++comparisons;
    return a.key < b.key;
  }
};

// Values that are not trivially copied take the two-cursor partition; the
// patterns that defeat a naive pivot must stay O(n log n) there too.
TEST_P(Sorting, PatternsOfCostlyValues) {
  static_assert(!std::is_trivially_copyable_v<costly>);
  std::mt19937 g(23);
  const int n = 100'000;
  for (const pattern p : patterns) {
    const auto keys = support::input(p, n, g);
    std::vector<costly> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {std::to_string(keys[i]), keys[i]};
    costly::comparisons = 0;
    isort(v.begin(), v.end());
    expect_keys_sorted(v, keys, name(p));
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [](const costly& x) {
      return x.text == std::to_string(x.key);
    })) << name(p);
    EXPECT_LT(costly::comparisons, 3 * n * std::log2(n)) << name(p);
  }
}

// The stack a sort uses, measured from outside it: its comparison records
// the lowest frame address it is called at, and the sort used the stack
// between that address and the frame of the function that called it.
struct stack_probe {
  static inline thread_local std::uintptr_t lowest = 0;
  [[gnu::noinline]] static void record() {
    const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    lowest = std::min(lowest, here);
  }
};

// Calls sort() and returns the bytes of stack below this function's frame
// that the comparisons it made were called at.
template <class F>
[[gnu::noinline]] std::uintptr_t stack_used_by(const F& sort) {
  const auto top = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
  stack_probe::lowest = top;
  sort();
  return top - stack_probe::lowest;
}

// `<` on ints, recording the stack it is called at.
const auto probed_less = [](int a, int b) {
  stack_probe::record();
  return a < b;
};

// The stack one frame of the sort's loop takes for elements of type T under
// comp: on insertion_limit + 1 shuffled elements the loop partitions once,
// leaving two parts it only inserts, and sorts one of them in a frame of
// its own; on insertion_limit elements it only inserts.
template <class T, class Comp>
std::uintptr_t stack_per_level(Comp comp) {
  namespace detail = sequence_algorithms::detail;
  const int limit = static_cast<int>(detail::insertion_limit);
  std::mt19937 g(5);
  detail::sort_ops<detail::scalar_kernels, detail::projected_less<Comp, std::identity>> ops{
      {comp, {}}};
  const auto used_on = [&](int n) {
    const auto keys = support::input(pattern::shuffled, n, g);
    std::vector<T> v;
    for (const int key : keys) {
      if constexpr (std::is_same_v<T, int>) {
        v.push_back(key);
      } else {
        v.push_back({key, 0});
      }
    }
    return stack_used_by([&] {
      detail::sort_range(
          v.begin(), v.end(), ops,
          {.leftmost = true, .slow_progress = false, .from_runs = false, .no_order = false});
    });
  };
  const std::uintptr_t one_frame = used_on(limit);
  const std::uintptr_t two_frames = used_on(limit + 1);
  EXPECT_GT(two_frames, one_frame) << "no comparison a frame deeper";
  return two_frames - one_frame;
}

// The most stack a sort of n elements may take if it opens at most log2(n)
// frames of its loop: what it takes on insertion_limit elements, which it
// only inserts, and a frame per level. Below the deepest frame lies an
// insertion; a partition lies only below a frame that has one more below
// it. sort(keys) sorts keys by comp.
template <class T, class Comp, class Sort>
double stack_bound(int n, Comp comp, const Sort& sort) {
  std::mt19937 g(5);
  auto leaf = support::input(pattern::shuffled,
                             static_cast<int>(sequence_algorithms::detail::insertion_limit), g);
  const auto base = static_cast<double>(stack_used_by([&] { sort(leaf); }));
  return base + static_cast<double>(stack_per_level<T>(comp)) * std::log2(n);
}

// A quarter of a million elements of each pattern, sorted on a thread with
// a 256 KiB stack. The stack its comparisons reach stays within log2(n)
// levels: the sort recurses into the shorter part. The comparison count
// shows no pattern goes quadratic.
TEST_P(Sorting, LargePatternsOnASmallStack) {
  struct job {
    std::vector<only_less>* v;
    std::uintptr_t stack;
    double bound;
  };
  std::mt19937 g(17);
  const int n = 1 << 18;
  for (const pattern shape : patterns) {
    const auto keys = support::input(shape, n, g);
    std::vector<only_less> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {keys[i], 0};
    only_less::comparisons = 0;

    job j{&v, 0, 0};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{256} * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                    auto* jp = static_cast<job*>(p);
                    const auto probed = [](const only_less& a, const only_less& b) {
                      stack_probe::record();
                      return a < b;
                    };
                    const auto sort = [&](auto& r) { isort(r.begin(), r.end(), probed); };
                    jp->bound = stack_bound<only_less>(
                        static_cast<int>(jp->v->size()), probed, [&](auto& small) {
                          std::vector<only_less> w(small.size());
                          for (std::size_t i = 0; i < small.size(); ++i) w[i] = {small[i], 0};
                          sort(w);
                        });
                    jp->stack = stack_used_by([&] { sort(*jp->v); });
                    return nullptr;
                  },
                  &j),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);

    expect_keys_sorted(v, keys, name(shape));
    EXPECT_LT(only_less::comparisons, 3 * n * std::log2(n)) << name(shape);
    EXPECT_LE(static_cast<double>(j.stack), j.bound) << name(shape);
  }
}

// The depth bound on patterns that go deep: organ pipe, and the adversary's.
TEST_P(Sorting, RecursionDepthStaysLogarithmic) {
  std::mt19937 g(21);
  const int n = 1 << 16;
  const double bound = stack_bound<int>(n, probed_less, [](auto& v) { isort(v, probed_less); });
  for (const pattern p : {pattern::organ_pipe, pattern::shuffled, pattern::sawtooth}) {
    auto v = support::input(p, n, g);
    const auto used = stack_used_by([&] { isort(v, probed_less); });
    EXPECT_LE(static_cast<double>(used), bound) << name(p);
  }
  // The adversary's comparison, recording its stack; without an adversary,
  // `<`, for measuring the same instantiation of the sort on small ranges.
  struct adversary_less {
    adversary* a;
    bool operator()(int x, int y) const noexcept {
      stack_probe::record();
      return a != nullptr ? a->less(x, y) : x < y;
    }
  };
  const double adversary_bound = stack_bound<int>(
      n, adversary_less{nullptr}, [](auto& v) { isort(v, adversary_less{nullptr}); });
  adversary a(static_cast<std::size_t>(n));
  auto items = support::sequence<int>(static_cast<std::size_t>(n), 0);
  const auto used = stack_used_by([&] { isort(items, adversary_less{&a}); });
  EXPECT_LE(static_cast<double>(used), adversary_bound) << "adversary";
}

}  // namespace
