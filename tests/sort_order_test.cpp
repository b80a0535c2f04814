// SPDX-License-Identifier: BSL-1.0
// The sorts' results: every small arrangement, the patterns around each of
// the sort's decisions, many element types and every form of a call.
#include <array>
#include <cmath>
#include <deque>
#include <functional>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <type_traits>

#include "sort_support.hpp"

namespace {

using sort_tests::expect_keys_sorted;
using sort_tests::insert_sort;
using sort_tests::insertion_limit;
using sort_tests::InsertSort;
using sort_tests::isort;
using sort_tests::only_less;
using sort_tests::record16;
using sort_tests::Sorting;
using support::pattern;
using support::patterns;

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

// Once in the program: the TEST_P of the other sort test files join these
// instances.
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

// Patterns at the insertion cutoff and at every other size where the sort
// decides differently, either side of each, and well above them all, where
// the sampling, the two-cursor partition and the bounded insertion passes
// take over.
TEST_P(Sorting, PatternsAroundTheCutoff) {
  std::mt19937 g(99);
  const std::vector<int> sizes = sort_tests::sizes_around_the_tunables();
  for (const auto& s : both) {
    for (const pattern p : patterns) {
      for (const int n : sizes) {
        if (std::string(s.name) == "insert_sort" && n > 1000) continue;
        expect_sorts(s, support::input(p, n, g), std::string(name(p)) + " of " + std::to_string(n));
      }
    }
  }
}

// Sorted ranges rotated by every kind of amount, with distinct keys and
// with runs of equal keys that the rotation may split, and ranges of two
// runs that meet but are no rotation: the last key of the second run raised
// past the first key of the first, so that exchanging the runs would be wrong.
TEST_P(Sorting, RotatedRanges) {
  const int unbalanced = static_cast<int>(sequence_algorithms::detail::unbalanced_ratio);
  for (const int n : {33, 100, 4099}) {
    const int few = n / unbalanced;
    for (const int by :
         {1, 2, few - 1, few, few + 1, n / 3, n / 2, n - few - 1, n - few, n - 2, n - 1}) {
      for (const int repeats : {1, 3}) {
        std::vector<int> v(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) v[static_cast<std::size_t>(i)] = i / repeats;
        std::rotate(v.begin(), v.begin() + by, v.end());
        const std::string what = std::to_string(n) + " keys, each " + std::to_string(repeats) +
                                 " times, rotated by " + std::to_string(by);
        expect_sorts(both[0], v, what);
        v.back() = v.front() + 1;
        expect_sorts(both[0], v, what + ", the last key raised");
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
    // Around 2 * partition_block + 1 the values that go by blocks (strings,
    // 64-byte records) leave the block loop for the last two blocks.
    constexpr int blocks = 2 * sequence_algorithms::detail::partition_block + 1;
    for (int n : {0, 1, insertion_limit + 1, 100, blocks - 1, blocks, blocks + 1, 1000, 5000}) {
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

// An iterator over T whose difference type is D, contiguous or not: the
// concepts admit any signed integer type, however narrow.
template <class T, class D, bool Contiguous>
class narrow_iterator {
 public:
  using value_type = T;
  using difference_type = D;
  using iterator_category = std::random_access_iterator_tag;
  using iterator_concept =
      std::conditional_t<Contiguous, std::contiguous_iterator_tag, std::random_access_iterator_tag>;
  narrow_iterator() = default;
  explicit narrow_iterator(T* p) : p_(p) {}
  T& operator*() const { return *p_; }
  T* operator->() const { return p_; }
  T& operator[](D n) const { return p_[n]; }
  narrow_iterator& operator++() { return ++p_, *this; }
  narrow_iterator operator++(int) { return narrow_iterator(p_++); }
  narrow_iterator& operator--() { return --p_, *this; }
  narrow_iterator operator--(int) { return narrow_iterator(p_--); }
  narrow_iterator& operator+=(D n) { return p_ += n, *this; }
  narrow_iterator& operator-=(D n) { return p_ -= n, *this; }
  friend narrow_iterator operator+(narrow_iterator i, D n) { return i += n; }
  friend narrow_iterator operator+(D n, narrow_iterator i) { return i += n; }
  friend narrow_iterator operator-(narrow_iterator i, D n) { return i -= n; }
  friend D operator-(narrow_iterator a, narrow_iterator b) { return static_cast<D>(a.p_ - b.p_); }
  friend bool operator==(narrow_iterator a, narrow_iterator b) { return a.p_ == b.p_; }
  friend bool operator<(narrow_iterator a, narrow_iterator b) { return a.p_ < b.p_; }
  friend bool operator>(narrow_iterator a, narrow_iterator b) { return a.p_ > b.p_; }
  friend bool operator<=(narrow_iterator a, narrow_iterator b) { return a.p_ <= b.p_; }
  friend bool operator>=(narrow_iterator a, narrow_iterator b) { return a.p_ >= b.p_; }

 private:
  T* p_ = nullptr;
};
static_assert(std::random_access_iterator<narrow_iterator<int, std::int8_t, false>>);
static_assert(std::contiguous_iterator<narrow_iterator<int, std::int8_t, true>>);

template <class D>
class DifferenceTypes : public testing::Test {};
using difference_types = testing::Types<std::int8_t, std::int16_t, int, long long>;
TYPED_TEST_SUITE(DifferenceTypes, difference_types);

// Every form of both sorts, contiguous (where int keys take the vector
// code) or not, on every pattern at sizes up to the largest the difference
// type can count: the keys must come out as std::sort puts them.
TYPED_TEST(DifferenceTypes, EveryFormSorts) {
  using D = TypeParam;
  const int most = static_cast<int>(std::min<long long>(std::numeric_limits<D>::max(), 20000));
  std::mt19937 g(11);
  const auto check = [&]<bool Contiguous>(std::bool_constant<Contiguous> /*contiguous*/, pattern p,
                                          int n) {
    using It = narrow_iterator<int, D, Contiguous>;
    using record_it = narrow_iterator<record16, D, Contiguous>;
    const std::vector<int> keys = support::input(p, n, g);
    std::vector<int> up = keys;
    std::sort(up.begin(), up.end());
    const std::vector<int> down(up.rbegin(), up.rend());
    const std::string what =
        std::string(Contiguous ? "contiguous, " : "") + name(p) + " of " + std::to_string(n);
    std::vector<int> v = keys;
    isort(It(v.data()), It(v.data() + n));
    EXPECT_EQ(v, up) << "isort, " << what;
    v = keys;
    struct {  // a range of its own: Clang 14 on libstdc++ 12 finds no begin of their subrange
      It first, last;
      It begin() const { return first; }
      It end() const { return last; }
    } range{It(v.data()), It(v.data() + n)};
    isort(range, std::greater<>{});
    EXPECT_EQ(v, down) << "isort of a range under >, " << what;
    std::vector<record16> r;
    r.reserve(keys.size());
    for (int k : keys) r.push_back({.id = 0, .key = k, .weight = 0});
    isort(record_it(r.data()), record_it(r.data() + n), {}, &record16::key);
    EXPECT_TRUE(std::ranges::is_sorted(r, {}, &record16::key)) << "isort by a projection, " << what;
    if (n <= 1000) {
      v = keys;
      insert_sort(It(v.data()), It(v.data() + n), [](int a, int b) { return a < b; });
      EXPECT_EQ(v, up) << "insert_sort under a lambda, " << what;
    }
  };
  for (const pattern p : patterns) {
    for (int n : {0, 1, insertion_limit, insertion_limit + 1, 100, 127, 1000, most}) {
      if (n > most) continue;
      check(std::false_type{}, p, n);
      check(std::true_type{}, p, n);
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

}  // namespace
