// SPDX-License-Identifier: BSL-1.0
// What the sorts cost: comparisons on the inputs that defeat naive sorts,
// and the stack their recursion takes.
#include <pthread.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "adversary.hpp"
#include "sort_support.hpp"

namespace {

using sort_inputs::adversary;
using sort_tests::expect_keys_sorted;
using sort_tests::insert_sort;
using sort_tests::InsertSort;
using sort_tests::isort;
using sort_tests::only_less;
using sort_tests::Sorting;
using support::pattern;
using support::patterns;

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

// Comparisons that are not strict weak orders: the result is not sorted,
// but isort must stay inside the range, keep every element and finish
// within 30 n log2 n comparisons, on every partition: the fulcrum (int),
// the blocks (strings) and the branch-free one over a deque.
TEST_P(Sorting, ComparisonsThatAreNoOrderFinishWithinTheBound) {
  // What a comparison may keep between its calls, for keys below `n`.
  struct memory {
    explicit memory(int n) : demoted(static_cast<std::size_t>(n), -1) {}
    std::mt19937 coin{2};
    int a = -1;  // the operands of the last call, and how many calls in a
    int b = -1;  // row had each
    int same_a = 0;
    int same_b = 0;
    std::vector<int> demoted;  // by key: -1, or when the key was demoted
    int demotions = 0;
  };
  struct broken {
    const char* name;
    int distinct;  // keys drawn from this many values; 0: all keys distinct
    bool (*less)(int, int, memory&);
  };
  const broken comparisons[] = {
      {"<= on equal keys", 16, [](int a, int b, memory&) { return a <= b; }},
      {"<= on distinct keys", 0, [](int a, int b, memory&) { return a <= b; }},
      {"always true", 16, [](int, int, memory&) { return true; }},
      {"always false", 16, [](int, int, memory&) { return false; }},
      {"a coin toss", 16, [](int, int, memory& m) { return (m.coin() & 1) != 0; }},
      // `<`, until an operand comes back in many calls in a row, as a pivot
      // does in a partition of a long range: from then on that key lies
      // below every other, the ones demoted earlier below it. The samples
      // and the short ranges see an order; a partition around a pivot from
      // the selection splits off almost nothing, and the gathering of its
      // equals after it finds none.
      {"a long partition's pivot demoted", 0,
       [](int a, int b, memory& m) {
         constexpr int streak = 256;
         m.same_a = a == std::exchange(m.a, a) ? m.same_a + 1 : 0;
         m.same_b = b == std::exchange(m.b, b) ? m.same_b + 1 : 0;
         int& da = m.demoted[static_cast<std::size_t>(a)];
         int& db = m.demoted[static_cast<std::size_t>(b)];
         if (m.same_a >= streak && da < 0) da = m.demotions++;
         if (m.same_b >= streak && db < 0) db = m.demotions++;
         if (da < 0 && db < 0) return a < b;
         return db < 0 || (da >= 0 && da < db);
       }},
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
      memory state(n);
      long long calls = 0;
      // Past the bound the comparison throws, which ends at once a sort that
      // has lost its bound; the range must still hold every element.
      struct past_the_bound {};
      bool capped = true;
      const auto count = [&](int a, int b) {
        if (static_cast<double>(++calls) > bound && capped) throw past_the_bound{};
        return c.less(a, b, state);
      };
      const auto within = [](auto&& sort) {
        try {
          sort();
        } catch (const past_the_bound&) {  // the count says so
        }
      };

      auto ints = keys;
      within([&] { isort(ints, count); });
      expect_within("int", std::exchange(calls, 0), ints);

      state = memory(n);  // each path meets the comparison afresh
      std::vector<std::string> words;
      words.reserve(keys.size());
      for (int k : keys) words.push_back(std::to_string(k));
      within([&] {
        isort(words, [&](const std::string& a, const std::string& b) {
          return count(std::stoi(a), std::stoi(b));
        });
      });
      std::vector<int> from_words;
      from_words.reserve(words.size());
      for (const auto& w : words) from_words.push_back(std::stoi(w));
      expect_within("string", std::exchange(calls, 0), from_words);

      state = memory(n);
      std::deque<int> d(keys.begin(), keys.end());
      within([&] { isort(d, count); });
      expect_within("deque", std::exchange(calls, 0), {d.begin(), d.end()});

      if (n == 1000) {  // insertion is quadratic, so only the permutation is promised
        auto inserted = keys;
        capped = false;
        insert_sort(inserted, count);
        capped = true;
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

// Sorts the keys 0 ... n - 1, first disturbed by `disturb`, expects them
// sorted, and returns the comparisons the sort took.
long long comparisons_to_sort(int n, const std::function<void(std::vector<only_less>&)>& disturb,
                              const char* what) {
  std::vector<only_less> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = {i, 0};
  disturb(v);
  only_less::comparisons = 0;
  isort(v.begin(), v.end());
  const long long comparisons = only_less::comparisons;
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << what;
  return comparisons;
}

// Sorted data with a few strays: neighbours exchanged here and there, or a
// stretch reversed. The shape sample sees runs, so the two-cursor partition
// keeps them; where a partition moves nothing, a bounded insertion finishes
// each part. And sorted data whose disorder is local, every element a few
// places from its own: insertion finishes it before any partition. Each
// keeps the cost a few comparisons an element, against about log2 n for a
// sort that partitions every level.
TEST_P(Sorting, AFewStraysCostLinearTime) {
  namespace sad = sequence_algorithms::detail;
  const int n = 100'000;
  // Strays on each side of the middle, within the bounded insertion's budget.
  const int strays = static_cast<int>(sad::partial_insertion_budget) / 2;
  std::mt19937 g(5);
  const auto at = [](int i) { return static_cast<std::size_t>(i); };
  struct family {
    const char* name;
    double per_element;  // comparisons per element allowed
    std::function<void(std::vector<only_less>&)> disturb;
  };
  const family families[] = {
      {"neighbours exchanged", 4.5,
       [&](std::vector<only_less>& v) {
         for (int half = 0; half < 2; ++half) {
           for (int k = 1; k <= strays; ++k) {
             const int i = half * n / 2 + k * n / (2 * strays + 2);
             std::swap(v[at(i)], v[at(i + 1)]);
           }
         }
       }},
      {"a stretch reversed", 7,
       [&](std::vector<only_less>& v) { std::reverse(v.begin() + n / 3, v.begin() + 2 * n / 3); }},
      // Two runs, the second below the first: exchanged as blocks, not
      // partitioned, whether the first run or the second is the short one.
      {"rotated by half", 1.5,
       [&](std::vector<only_less>& v) { std::rotate(v.begin(), v.begin() + n / 2, v.end()); }},
      {"rotated by a little", 1.5,
       [&](std::vector<only_less>& v) { std::rotate(v.begin(), v.begin() + 7, v.end()); }},
      {"rotated back by a little", 1.5,
       [&](std::vector<only_less>& v) { std::rotate(v.begin(), v.end() - 7, v.end()); }},
      // Two runs that meet, but no rotation: the presorted finish has seen
      // the second ascend, and the median of the two takes no second scan
      // of it (4.5 comparisons an element; 5 with the scan).
      {"rotated by half, its first key lowered below all", 4.75,
       [&](std::vector<only_less>& v) {
         std::rotate(v.begin(), v.begin() + n / 2, v.end());
         v.front().key = -1;
       }},
      {"every stretch of 8 shuffled", 6,
       [&](std::vector<only_less>& v) {
         for (int i = 0; i + 8 <= n; i += 8) std::shuffle(v.begin() + i, v.begin() + i + 8, g);
       }},
      {"every key a little off", 4,
       [&](std::vector<only_less>& v) {
         for (int i = 0; i < n; ++i) v[at(i)].key = 4 * i + static_cast<int>(g() % 12);
       }},
      // Each stray within a couple of hundred places of its own: inserted.
      {"every tenth key moved up to 100 places", 8,
       [&](std::vector<only_less>& v) {
         for (int i = 0; i < n; i += 10) v[at(i)].key += static_cast<int>(g() % 201) - 100;
       }},
  };
  for (const family& f : families) {
    const auto comparisons = static_cast<double>(comparisons_to_sort(n, f.disturb, f.name));
    EXPECT_LT(comparisons, f.per_element * n) << f.name;
  }
}

// Sorted data with strays that belong far from where they stand: random
// elements appended, or put before the run, and pairs exchanged across the
// range. A short tail or head of such elements would cost far more than
// the budget of moves to insert, and the sort looks up where a few of them
// go before it tries; it then partitions the strays alone, and finds where
// each pivot splits the run by binary search. For 0.1% of rows, 0.1 n
// log2 n comparisons; 1.2 to 1.3 where the strays are inserted without the
// look-up, or partitioned with the whole range, and 1.1 to 1.3 where the
// parts of their partition are taken for any range. Where the rows' keys
// repeat, the equals of a pivot that equals the one before are gathered:
// partitioned as if they were greater, each level sheds one key, and a
// tenth of rows costs 0.85 for 0.08. The
// parts that the partitions cut from such a range hold the strays at the
// same end, and the sort looks them up again there before it scans the
// run before them: the scans at every level cost a quarter more. And
// the short parts that a partition of such data cuts, where it moved few
// elements, keep their runs: partitioned as shuffled data, their runs
// would be scattered, and every leaf would cost a whole insertion. A
// shuffled stretch between two runs in place is all that is sorted: the
// partitions of the whole range cost five times as many comparisons.
TEST_P(Sorting, SortedRangesWithFarStrays) {
  const int n = 100'000;
  const int rows = n / 1000;
  std::mt19937 g(9);
  const auto at = [](int i) { return static_cast<std::size_t>(i); };
  const auto random_rows = [&](std::vector<only_less>& v, int first) {
    for (int i = first; i < first + rows; ++i) v[at(i)].key = static_cast<int>(g() % n);
  };
  struct family {
    const char* name;
    double per_n_log_n;  // comparisons allowed, per n log2 n
    std::function<void(std::vector<only_less>&)> disturb;
  };
  const family families[] = {
      {"random rows appended", 0.2, [&](std::vector<only_less>& v) { random_rows(v, n - rows); }},
      {"random rows put before", 0.2, [&](std::vector<only_less>& v) { random_rows(v, 0); }},
      // 0.66 where every part cut by a partition that moved many
      // elements is given the whole presorted finish, which fails there,
      // and 0.64 where the parts whose runs it kept are sampled again.
      {"1% exchanged in pairs", 0.63,
       [&](std::vector<only_less>& v) {
         for (int k = 0; k < n / 200; ++k) std::swap(v[g() % at(n)], v[g() % at(n)]);
       }},
      // The parts keep the runs where the partition that cut them moved
      // more than 1/64 of them but at most 1/8: 1.13 where they are
      // partitioned as shuffled.
      {"5% exchanged in pairs", 0.9,
       [&](std::vector<only_less>& v) {
         for (int k = 0; k < n / 20; ++k) std::swap(v[g() % at(n)], v[g() % at(n)]);
       }},
      // A fifth and more displaced: the sample sees broken runs, and the
      // blocks keep the runs of what stays in place for the leaves. 1.01
      // and 1.15 where the sample sees them shuffled, 1.05 where the short
      // parts of broken runs are partitioned as shuffled.
      {"10% exchanged in pairs", 0.97,
       [&](std::vector<only_less>& v) {
         for (int k = 0; k < n / 10; ++k) std::swap(v[g() % at(n)], v[g() % at(n)]);
       }},
      {"15% exchanged in pairs", 1.13,
       [&](std::vector<only_less>& v) {
         for (int k = 0; k < 3 * n / 20; ++k) std::swap(v[g() % at(n)], v[g() % at(n)]);
       }},
      // Only the stretch is left to sort: the runs about it are in place.
      {"a stretch of 1% shuffled within", 0.15,
       [&](std::vector<only_less>& v) {
         const auto from = v.begin() + static_cast<std::ptrdiff_t>(g() % at(n - n / 100));
         std::shuffle(from, from + n / 100, g);
       }},
      {"a tenth of rows of ten keys appended to ten", 0.2,
       [&](std::vector<only_less>& v) {
         for (int i = 0; i < n; ++i) v[at(i)].key = i / (n / 10);
         for (int i = n - n / 10; i < n; ++i) v[at(i)].key = static_cast<int>(g() % 10);
       }},
  };
  for (const family& f : families) {
    const auto comparisons = static_cast<double>(comparisons_to_sort(n, f.disturb, f.name));
    EXPECT_LT(comparisons / (n * std::log2(n)), f.per_n_log_n) << f.name;
  }
}

// Rows of random keys appended to a sorted table, or put before it, belong
// far from where they stand. Their partitions move the run's elements
// across each pivot's place, half a range a level, by swaps; and each part
// they cut looks a few of its strays up before it inserts them, rather
// than spend its budget of n moves on the first strays it tries, and then
// partition them anyway. Counted in elements copied, for 10^5 keys, 1% of
// them such rows: 16.5 n, and 23 n without the look-up. Where the keys
// are ten, repeated, 7.1 n; 16.2 n where the rows equal to a pivot that
// equals the one before are partitioned as greater, one key shed a level.
struct copied {
  int key = 0;
  static inline long long copies = 0;
  copied() = default;
  copied(const copied& o) noexcept : key(o.key) { ++copies; }
  copied& operator=(const copied& o) noexcept {
    key = o.key;
    ++copies;
    return *this;
  }
  ~copied() = default;
  bool operator<(const copied& o) const { return key < o.key; }
};
TEST(SortMoves, FarRowsAreLookedUpBeforeTheyAreInserted) {
  const int n = 100'000;
  const int rows = n / 100;
  struct table {
    int keys;            // distinct keys, in the table and the rows alike
    double per_element;  // copies allowed
  };
  for (const table t : {table{n, 18}, table{10, 8.5}}) {
    for (const bool appended : {true, false}) {
      std::mt19937 g(9);
      std::vector<copied> v(static_cast<std::size_t>(n));
      for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)].key = i / (n / t.keys);
      const int first = appended ? n - rows : 0;
      for (int i = first; i < first + rows; ++i) {
        v[static_cast<std::size_t>(i)].key = static_cast<int>(g() % static_cast<unsigned>(t.keys));
      }
      copied::copies = 0;
      isort(v.begin(), v.end());
      const std::string what =
          std::string(appended ? "appended" : "before") + ", " + std::to_string(t.keys) + " keys";
      EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << what;
      EXPECT_LT(static_cast<double>(copied::copies) / n, t.per_element) << what;
    }
  }
}

// Sorts n distinct keys shuffled by `seed`, checks that they come out
// sorted, and returns the comparisons it took per n log2 n.
double shuffled_comparisons(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<only_less> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = {i, 0};
  std::shuffle(v.begin(), v.end(), g);
  only_less::comparisons = 0;
  isort(v.begin(), v.end());
  EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << n << ", seed " << seed;
  return static_cast<double>(only_less::comparisons) / (n * std::log2(n));
}

// Shuffled distinct keys take about n log2 n comparisons, the least any
// comparison sort needs, and a little more: the pivot of a large range is
// the median of a sample, near the true median, from sampled_pivot_limit on.
TEST_P(Sorting, ShuffledCostsFewComparisons) {
  namespace sad = sequence_algorithms::detail;
  const int limit = static_cast<int>(sad::sampled_pivot_limit);
  for (int n : {limit, limit + 1, 64 * limit}) {
    for (unsigned seed = 0; seed < 3; ++seed) {
      EXPECT_LT(shuffled_comparisons(n, seed), 1.45) << n << ", seed " << seed;
    }
  }
}

// A short shuffled range is seen to be shuffled from its start, and not
// first inserted as local disorder until the budget runs out, some 32
// elements in, which took a sort of 48 elements 2.4 n log2 n comparisons on
// average instead of 1.5.
TEST_P(Sorting, ShortShuffledRangesShowThemselvesEarly) {
  constexpr int seeds = 16;
  for (int n : {48, 64, 100, 200}) {
    double total = 0;
    for (unsigned seed = 0; seed < seeds; ++seed) {
      total += shuffled_comparisons(n, seed);
    }
    EXPECT_LT(total / seeds, 1.65) << n;
  }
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
      detail::sort_range(v.begin(), v.end(), ops,
                         {.leftmost = true,
                          .slow_progress = false,
                          .from_runs = false,
                          .runs_kept = false,
                          .no_order = false});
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

// The sort's scalar operations under comp, counting the frames of its loop.
template <class Comp>
struct frame_counting_ops : sequence_algorithms::detail::sort_ops<
                                sequence_algorithms::detail::scalar_kernels,
                                sequence_algorithms::detail::projected_less<Comp, std::identity>> {
  int frames = 0;
  int deepest = 0;
};

// The deepest the loop's frames go on n elements under comp, of which
// sort_all is given the items.
template <class Comp>
int deepest_frame(std::vector<int>& items, Comp comp) {
  frame_counting_ops<Comp> ops{{{comp, {}}}, 0, 0};
  sequence_algorithms::detail::sort_all(items.begin(), items.end(), ops);
  EXPECT_EQ(ops.frames, 0);
  return ops.deepest;
}

// The depth, counted: the loop recurses into the shorter part of each split
// and loops on the longer one, so each frame holds at most half its
// caller's range, and ranges of insertion_limit or fewer take a frame that
// only inserts. A sample's sort opens frames of its own, on a range short
// enough to stay inside that bound. A recursion into the longer part stays
// logarithmic too, but goes half as deep again on shuffled keys.
TEST(SortDepth, FramesHalveTheRangeEachLevel) {
  std::mt19937 g(23);
  const int n = 1 << 16;
  const double bound = std::log2(n / static_cast<double>(sort_tests::insertion_limit)) + 2;
  for (const pattern p : patterns) {
    auto v = support::input(p, n, g);
    EXPECT_LE(deepest_frame(v, std::less<>{}), bound) << name(p);
    EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << name(p);
  }
  adversary a(static_cast<std::size_t>(n));
  auto items = support::sequence<int>(static_cast<std::size_t>(n), 0);
  EXPECT_LE(deepest_frame(items, [&a](int x, int y) { return a.less(x, y); }), bound)
      << "adversary";
}

}  // namespace
