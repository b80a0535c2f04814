#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <deque>
#include <list>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"

namespace {

using sequence_algorithms::insert_sort;
using sequence_algorithms::isort;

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
  isort(it, it);
  insert_sort(it, it);
};
struct no_less {
  int v;
};
static_assert(sorts<only_less*>);
static_assert(sorts<std::deque<long>::iterator>);
static_assert(!sorts<std::list<int>::iterator>);
static_assert(!sorts<no_less*>);
static_assert(!sorts<std::vector<int>::const_iterator>);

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
TEST(Sorting, EveryArrangementOfSmallRanges) {
  std::vector<std::vector<int>> multisets;
  for (int n = 0; n <= 8; ++n) {
    std::vector<int> distinct(static_cast<std::size_t>(n));
    std::iota(distinct.begin(), distinct.end(), -3);
    multisets.push_back(distinct);
  }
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

std::vector<int> pattern(const std::string& name, int n, std::mt19937& g) {
  std::vector<int> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (name == "shuffled")
      v[u] = static_cast<int>(g());
    else if (name == "ascending")
      v[u] = i;
    else if (name == "descending")
      v[u] = n - i;
    else if (name == "equal")
      v[u] = 42;
    else if (name == "organ pipe")
      v[u] = std::min(i, n - i);
    else if (name == "sawtooth")
      v[u] = i % 100;
    else if (name == "few distinct")
      v[u] = static_cast<int>(g() % 3) - 1;
    else if (name == "ascending, one out")
      v[u] = i == n / 2 ? -1 : i;
  }
  return v;
}
const char* const patterns[] = {"shuffled",   "ascending", "descending",   "equal",
                                "organ pipe", "sawtooth",  "few distinct", "ascending, one out"};

// Patterns at the insertion cutoff, either side of it, and well above it.
TEST(Sorting, PatternsAroundTheCutoff) {
  std::mt19937 g(99);
  for (const auto& s : both) {
    for (const char* name : patterns) {
      for (int n : {2, 31, 32, 33, 34, 64, 65, 129, 130, 1000, 4099}) {
        if (std::string(s.name) == "insert_sort" && n > 1000) continue;
        expect_sorts(s, pattern(name, n, g), std::string(name) + " of " + std::to_string(n));
      }
    }
  }
}

// Many random ranges over tiny alphabets: the equal-key paths of the
// partition get every chance to lose or misplace an element.
TEST(Sorting, RandomRangesWithManyDuplicates) {
  std::mt19937 g(5);
  for (int t = 0; t < 3000; ++t) {
    const int n = static_cast<int>(g() % 300);
    const int alphabet = 1 + static_cast<int>(g() % 5);
    std::vector<int> v(static_cast<std::size_t>(n));
    for (auto& x : v) x = static_cast<int>(g() % static_cast<unsigned>(alphabet)) - 2;
    expect_sorts(both[0], v, "a random range");
  }
}

TEST(InsertSort, ComparisonsAndStability) {
  for (int n : {0, 1, 2, 17, 32}) {
    std::vector<only_less> up(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) up[static_cast<std::size_t>(i)] = {i, 0};
    auto down = up;
    std::reverse(down.begin(), down.end());

    only_less::comparisons = 0;
    insert_sort(up.begin(), up.end());
    EXPECT_EQ(only_less::comparisons, std::max(n - 1, 0)) << "ascending " << n;

    only_less::comparisons = 0;
    insert_sort(down.begin(), down.end());
    // Each element travels to the front: i comparisons for the element at i.
    EXPECT_EQ(only_less::comparisons, n * (n - 1) / 2) << "descending " << n;
    EXPECT_TRUE(std::is_sorted(down.begin(), down.end()));
  }
  for (int n : {0, 1}) {
    std::vector<only_less> v(static_cast<std::size_t>(n), {1, 0});
    only_less::comparisons = 0;
    isort(v.begin(), v.end());
    EXPECT_EQ(only_less::comparisons, 0);
  }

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

// Element types and iterators beyond vector<int>: the branch-free and the
// two-cursor partitions both get their turn.
TEST(Sorting, AnyElementAnyIterator) {
  std::mt19937 g(11);
  std::deque<long> d(5000);
  for (auto& x : d) x = static_cast<long>(g() % 1000) - 500;
  isort(d.begin(), d.end());
  EXPECT_TRUE(std::is_sorted(d.begin(), d.end()));

  std::vector<std::string> words(3000);
  for (auto& w : words) w = std::to_string(g() % 700);
  auto expected = words;
  std::sort(expected.begin(), expected.end());
  isort(words.begin(), words.end());
  EXPECT_EQ(words, expected);

  std::vector<double> reals(3000);
  for (auto& x : reals) x = std::ldexp(static_cast<double>(g()), -20) - 2048;
  isort(reals.data(), reals.data() + reals.size());
  EXPECT_TRUE(std::is_sorted(reals.begin(), reals.end()));

  std::vector<only_less> keyed(3000);
  for (auto& x : keyed) x = {static_cast<int>(g() % 50), 0};
  isort(keyed.begin(), keyed.end());
  EXPECT_TRUE(std::is_sorted(keyed.begin(), keyed.end()));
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
TEST(Sorting, PatternsOfCostlyValues) {
  static_assert(!std::is_trivially_copyable_v<costly>);
  std::mt19937 g(23);
  const int n = 100'000;
  for (const char* name : patterns) {
    const auto keys = pattern(name, n, g);
    std::vector<costly> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {std::to_string(keys[i]), keys[i]};
    costly::comparisons = 0;
    isort(v.begin(), v.end());
    auto sorted_keys = keys;
    std::sort(sorted_keys.begin(), sorted_keys.end());
    bool same = true;
    for (std::size_t i = 0; i < v.size(); ++i) {
      same = same && v[i].key == sorted_keys[i] && v[i].text == std::to_string(v[i].key);
    }
    EXPECT_TRUE(same) << name;
    EXPECT_LT(costly::comparisons, 3 * n * std::log2(n)) << name;
  }
}

// An ordering that is not strict weak (NaN compares false with everything)
// gives no sorted result, but the sort must stay inside the range and end.
TEST(Sorting, StaysInsideTheRangeUnderABrokenOrder) {
  std::vector<double> v(10'000);
  std::mt19937 g(1);
  for (auto& x : v) x = g() % 3 == 0 ? std::nan("") : static_cast<double>(g() % 100);
  const auto nans = std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); });
  isort(v.begin(), v.end());
  EXPECT_EQ(std::count_if(v.begin(), v.end(), [](double x) { return std::isnan(x); }), nans);
}

// A million elements of each pattern, sorted on a thread with a 256 KiB
// stack: a recursion as deep as the range would overflow it many times
// over. The comparison count shows no pattern goes quadratic.
TEST(Sorting, MillionElementPatternsOnASmallStack) {
  struct job {
    std::vector<only_less>* v;
  };
  std::mt19937 g(17);
  const int n = 1'000'000;
  for (const char* name : {"shuffled", "ascending", "descending", "equal", "organ pipe", "sawtooth",
                           "few distinct", "ascending, one out"}) {
    const auto keys = pattern(name, n, g);
    std::vector<only_less> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {keys[i], 0};
    only_less::comparisons = 0;

    job j{&v};
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, std::size_t{256} * 1024);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attr,
                  [](void* p) -> void* {
                    auto* vec = static_cast<job*>(p)->v;
                    isort(vec->begin(), vec->end());
                    return nullptr;
                  },
                  &j),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attr);

    auto sorted_keys = keys;
    std::sort(sorted_keys.begin(), sorted_keys.end());
    bool same = true;
    for (std::size_t i = 0; i < v.size(); ++i) same = same && v[i].key == sorted_keys[i];
    EXPECT_TRUE(same) << name;
    EXPECT_LT(only_less::comparisons, 3 * n * std::log2(n)) << name;
  }
}

}  // namespace
