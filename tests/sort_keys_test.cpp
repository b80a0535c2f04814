// SPDX-License-Identifier: BSL-1.0
// Keys that the kernel sets sort: integers of every width, and floating
// point by its bits, each set against the scalar one.
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "sort_support.hpp"

namespace {

using sort_tests::insertion_limit;
using support::pattern;
using support::patterns;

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
        if (n <= insertion_limit) {
          auto inserted = v;
          sad::insert_sort_with<K>(inserted.begin(), inserted.end());
          ASSERT_EQ(inserted, scalar) << "insert_sort, " << what;
        }
        // Under std::greater the keys go the other way, on both sorts.
        std::reverse(scalar.begin(), scalar.end());
        auto down = v;
        sad::sort_with<K>(down, std::greater<>{});
        ASSERT_EQ(down, scalar) << "std::greater, " << what;
        if (n <= insertion_limit) {
          down = v;
          sad::insert_sort_with<K>(down, std::greater<>{});
          ASSERT_EQ(down, scalar) << "insert_sort, std::greater, " << what;
        }
      }
    }
  });
}

// The same forms on elements the fast paths hold by their key or by
// value: records by a member, and strings.
TEST(CustomComparisons, NonConstReferencesOnRecordsAndStrings) {
  using sort_tests::record16;
  std::mt19937 g(23);
  for (int n : {insertion_limit, 1000, 5000}) {
    std::vector<record16> records(static_cast<std::size_t>(n));
    std::vector<std::string> words(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      const auto k = static_cast<std::int32_t>(g() % 500);
      records[static_cast<std::size_t>(i)] = {.id = i, .key = k, .weight = 0};
      words[static_cast<std::size_t>(i)] = std::to_string(k);
    }
    const auto keys_of = [](const std::vector<record16>& v) {
      std::vector<std::int32_t> k;
      k.reserve(v.size());
      for (const auto& r : v) k.push_back(r.key);
      return k;
    };
    auto expected = keys_of(records);
    std::sort(expected.begin(), expected.end());
    auto r = records;
    sequence_algorithms::isort(r, [](record16& a, record16& b) { return a.key < b.key; });
    EXPECT_EQ(keys_of(r), expected) << "records by non-const reference, " << n;
    r = records;
    sequence_algorithms::isort(r, {}, [](record16& a) -> std::int32_t& { return a.key; });
    EXPECT_EQ(keys_of(r), expected) << "records projected to a non-const reference, " << n;
    r = records;
    sequence_algorithms::isort(
        r, [](std::int32_t& a, std::int32_t& b) { return a < b; }, &record16::key);
    EXPECT_EQ(keys_of(r), expected) << "keys by non-const reference, " << n;
    auto w = words;
    auto sorted_words = words;
    std::sort(sorted_words.begin(), sorted_words.end());
    sequence_algorithms::isort(w, [](std::string& a, std::string& b) { return a < b; });
    EXPECT_EQ(w, sorted_words) << "strings by non-const reference, " << n;
  }
}

// Strings of bytes under their own `<` and `>` are compared a word at a
// time: the order must be theirs, bytes as unsigned (0x80 and 0xFF after
// 'z'), NUL bytes as bytes, a string before the longer ones it begins,
// wherever the first difference falls around the 8 bytes of the word.
template <class S>
class ByteStrings : public testing::Test {};
using byte_string_types = testing::Types<std::string, std::string_view, std::u8string
#if !defined(_LIBCPP_VERSION)  // libc++ has no char_traits<unsigned char>
                                         ,
                                         std::basic_string<unsigned char>
#endif
                                         >;
TYPED_TEST_SUITE(ByteStrings, byte_string_types);

// Strings that share their first `shared` bytes, some cut short inside
// them if `cut` (else the whole range shares them), with a few bytes after
// drawn from an alphabet of extremes.
std::vector<std::string> strings_sharing(std::size_t shared, bool cut, int n, std::mt19937& g) {
  static constexpr std::string_view alphabet(
      "\0\x01"
      "ab\x7f\x80\xff",
      7);
  const std::string prefix(shared, 'k');
  std::vector<std::string> v;
  for (int i = 0; i < n; ++i) {
    std::string s = cut && g() % 8 == 0 ? prefix.substr(0, g() % (shared + 1)) : prefix;
    for (auto k = g() % 13; k > 0; --k) s.push_back(alphabet[g() % alphabet.size()]);
    v.push_back(std::move(s));
  }
  return v;
}

TYPED_TEST(ByteStrings, SortedAsStdSortSortsThem) {
  using S = TypeParam;
  using C = typename S::value_type;
  std::mt19937 g(31);
  // Past string_pass_limit the block partition reads its words first: a
  // few of the inputs at that size.
  const int past_pass = static_cast<int>(sequence_algorithms::detail::string_pass_limit) + 3000;
  for (int n : {insertion_limit, 2000, past_pass}) {
    std::vector<std::pair<std::string, std::vector<std::string>>> inputs;
    for (const int shared : {0, 1, 7, 8, 9, 15, 16, 17, 24, 40}) {
      if (n == past_pass && shared != 7 && shared != 16) continue;
      for (const bool cut : {true, false}) {
        inputs.emplace_back(
            (cut ? "some sharing " : "all sharing ") + std::to_string(shared) + " bytes",
            strings_sharing(static_cast<std::size_t>(shared), cut, n, g));
      }
    }
    std::vector<std::string> words;
    for (int i = 0; i < n; ++i) {
      std::string w(g() % 25, ' ');
      for (char& c : w) c = static_cast<char>('a' + g() % 26);
      words.push_back(std::move(w));
    }
    inputs.emplace_back("random words", std::move(words));
    inputs.emplace_back(
        "all equal", std::vector<std::string>(static_cast<std::size_t>(n), std::string(20, 'x')));
    for (const auto& input : inputs) {
      const std::string& what = input.first;
      const std::vector<std::string>& texts = input.second;
      // The views look into `texts`, which outlives them; an empty one is
      // default-constructed, and a view's may then have no address.
      std::vector<S> v;
      for (const std::string& t : texts) {
        const auto* const bytes = reinterpret_cast<const C*>(t.data());
        v.push_back(t.empty() ? S{} : S(bytes, bytes + t.size()));
      }
      const auto check = [&](auto comp, const char* how) {
        auto expected = v;
        std::sort(expected.begin(), expected.end(), comp);
        auto got = v;
        sequence_algorithms::isort(got, comp);
        EXPECT_TRUE(got == expected) << "isort under " << how << ", " << what << ", " << n;
        if (n == insertion_limit) {
          got = v;
          sequence_algorithms::insert_sort(got, comp);
          EXPECT_TRUE(got == expected) << "insert_sort under " << how << ", " << what << ", " << n;
        }
      };
      check(sequence_algorithms::less{}, "<");
      check(std::greater<>{}, ">");
      check(std::ranges::less{}, "ranges::less");
    }
  }
}

// Pairs, tuples and arrays of integers under their own `<` (and `>`): the
// ones whose members fill 2, 4 or 8 bytes are sorted as one integer by the
// kernels, the others (padded, or wider) by the scalar code; every kernel
// set, and constant evaluation, must give std::sort's order, extremes of
// every member's type included. A std::tuple's members may lie last first,
// and a mixed one tells that apart from the declared order.
template <class P>
class PairKeys : public testing::Test {};
using pair_types =
    testing::Types<std::pair<std::int32_t, std::int32_t>, std::pair<std::uint32_t, std::int32_t>,
                   std::pair<std::int16_t, std::uint16_t>, std::pair<std::int8_t, std::int8_t>,
                   std::pair<std::uint8_t, std::uint8_t>, std::pair<std::int8_t, std::int32_t>,
                   std::pair<std::int64_t, std::uint64_t>, std::tuple<std::int32_t, std::uint32_t>,
                   std::tuple<std::int16_t, std::int8_t, std::uint8_t, std::int32_t>,
                   std::tuple<std::int64_t>, std::tuple<std::uint8_t, std::int32_t>,
                   std::array<std::int16_t, 4>, std::array<std::uint8_t, 2>>;
TYPED_TEST_SUITE(PairKeys, pair_types);

// The forms that must take the kernels, and two that must not.
using sequence_algorithms::detail::integer_tuple;
static_assert(integer_tuple<std::pair<std::int32_t, std::int32_t>> &&
              integer_tuple<std::tuple<std::int32_t, std::uint32_t>> &&
              integer_tuple<std::tuple<std::int16_t, std::int8_t, std::uint8_t, std::int32_t>> &&
              integer_tuple<std::array<std::int16_t, 4>> &&
              !integer_tuple<std::pair<std::int8_t, std::int32_t>> &&
              !integer_tuple<std::tuple<std::uint8_t, std::int32_t>>);

// Tuples made from keys, a few values for the first member so that the
// later ones often decide, each spread over its type's whole range.
template <class P>
std::vector<P> pairs_of(const std::vector<int>& keys) {
  std::vector<P> v;
  v.reserve(keys.size());
  for (int k : keys) {
    const auto spread =
        static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) * 0x9E3779B97F4A7C15U;
    [&]<std::size_t... i>(std::index_sequence<i...> /*members*/) {
      v.push_back(P{static_cast<std::tuple_element_t<i, P>>(
          i == 0 && k % 3 == 0 ? spread >> 61
                               : std::rotl(spread, 7 + 13 * static_cast<int>(i)))...});
    }
    (std::make_index_sequence<std::tuple_size_v<P>>{});
  }
  return v;
}

constexpr bool pairs_sort_in_constant_evaluation() {
  std::array<std::pair<std::int32_t, std::int32_t>, 40> v{};
  for (int i = 0; i < 40; ++i)
    v[static_cast<std::size_t>(i)] = {(i * 7) % 3 - 1, (i * 13) % 40 - 20};
  sequence_algorithms::isort(v);
  return std::is_sorted(v.begin(), v.end());
}
static_assert(pairs_sort_in_constant_evaluation());

TYPED_TEST(PairKeys, SortedAsStdSortSortsThem) {
  using P = TypeParam;
  namespace sad = sequence_algorithms::detail;
  std::mt19937 g(37);
  support::for_each_kernel_set([&](auto set) {
    using K = decltype(set);
    if (!K::supported()) return;
    for (const pattern p : patterns) {
      for (int n : {0, 1, 2, insertion_limit, insertion_limit + 1, 300, 4099}) {
        const auto v = pairs_of<P>(support::input(p, n, g));
        const std::string what = std::string(K::name) + ", " + name(p) + " of " + std::to_string(n);
        auto expected = v;
        std::sort(expected.begin(), expected.end());
        auto got = v;
        sad::sort_with<K>(got);
        ASSERT_EQ(got, expected) << what;
        got = v;
        sad::sort_with<K>(got, std::ranges::less{});
        ASSERT_EQ(got, expected) << "std::ranges::less, " << what;
        std::sort(expected.begin(), expected.end(), std::greater<>{});
        got = v;
        sad::sort_with<K>(got, std::greater<>{});
        ASSERT_EQ(got, expected) << "std::greater, " << what;
      }
    }
  });
}

// Records projected by a pointer to an integer member: their short ranges
// are sorted by their keys packed above their places, where the keys' range
// allows. The result must be that of the same projection as a lambda, which
// takes the scalar code, element for element, and insert_sort's must be
// std::stable_sort's. Keys at the front, middle and back, of every width
// and signedness, float and double, spread over their type's range (64-bit
// keys then often too wide to pack) and close together; the record over 64
// bytes is not taken, and must still sort.
struct key_first {
  std::int32_t key;
  std::int32_t id;
};
struct key_middle {
  std::int64_t id;
  std::uint16_t key;
  std::uint16_t pad;
  float weight;
};
struct key_byte {
  double a;
  std::int32_t id;
  std::int8_t key;
  double b;
  double c;
};
struct key_last {
  std::array<std::int64_t, 7> data;
  std::int32_t id;
  std::uint32_t key;
};
struct key_quarter {
  std::int64_t id;
  double x;
  std::int32_t w;
  std::uint32_t key;
  double y;
};
struct key_wide {
  std::int64_t key;
  std::int32_t id;
  float weight;
};
struct key_unsigned_wide {
  std::int32_t id;
  std::uint64_t key;
};
struct key_float {
  std::int32_t id;
  float key;
};
struct key_double {
  std::int64_t id;
  double key;
};
struct key_char_wide {
  std::array<std::int64_t, 8> data;
  std::int32_t id;
  char key;
};
using sequence_algorithms::detail::member_key_form;
static_assert(
    member_key_form<key_first*, std::less<>, decltype(&key_first::key)> &&
    member_key_form<key_last*, std::greater<>, decltype(&key_last::key)> &&
    member_key_form<key_middle*, std::ranges::less, decltype(&key_middle::key)> &&
    member_key_form<sort_tests::record16*, std::less<>, decltype(&sort_tests::record16::id)> &&
    !member_key_form<key_char_wide*, std::less<>, decltype(&key_char_wide::key)> &&
    member_key_form<sort_tests::record16*, std::less<>, decltype(&sort_tests::record16::weight)> &&
    !member_key_form<key_first*, std::less<>, decltype([](const key_first& r) { return r.key; })>);

template <class R>
class MemberKeys : public testing::Test {};
using member_key_types =
    testing::Types<key_first, key_middle, key_byte, key_last, key_quarter, key_wide,
                   key_unsigned_wide, key_float, key_double, key_char_wide>;
TYPED_TEST_SUITE(MemberKeys, member_key_types);

TYPED_TEST(MemberKeys, SortedAsTheScalarCodeSortsThem) {
  using R = TypeParam;
  using M = decltype(R::key);
  namespace sad = sequence_algorithms::detail;
  std::mt19937 g(41);
  const auto by_key = [](const R& r) { return r.key; };
  // Keys compared by their bits: a NaN is then its own equal, -0.0 not
  // +0.0's.
  using bits = std::conditional_t<
      sizeof(M) == 1, std::uint8_t,
      std::conditional_t<sizeof(M) == 2, std::uint16_t,
                         std::conditional_t<sizeof(M) == 4, std::uint32_t, std::uint64_t>>>;
  const auto same = [](const std::vector<R>& a, const std::vector<R>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const R& x, const R& y) {
      return std::bit_cast<bits>(x.key) == std::bit_cast<bits>(y.key) && x.id == y.id;
    });
  };
  const auto check = [&](auto set, auto comp, const char* comp_name) {
    using K = decltype(set);
    for (const bool spread : {true, false}) {
      for (const pattern p : patterns) {
        for (int n : {2, 3, 17, insertion_limit, insertion_limit + 1, 300, 4099}) {
          std::vector<R> v(static_cast<std::size_t>(n));
          int id = 0;
          for (int k : support::input(p, n, g)) {
            auto& r = v[static_cast<std::size_t>(id)];
            // Over the type's whole range, with equal keys where it is
            // narrow (floating point: every bit pattern, NaNs and infinities
            // too); or a few dozen values about 0 (floating point: that many
            // of the least steps, with -0.0 and +0.0).
            const auto hash =
                static_cast<std::uint64_t>(static_cast<std::int64_t>(k)) * 0x9E3779B97F4A7C15U;
            if constexpr (std::is_floating_point_v<M>) {
              using U = std::conditional_t<sizeof(M) == 4, std::uint32_t, std::uint64_t>;
              const int step = k % 61 - 30;
              r.key = spread      ? std::bit_cast<M>(static_cast<U>(hash >> (64 - 8 * sizeof(M))))
                      : step == 0 ? (k % 2 == 0 ? M(0.0) : M(-0.0))
                                  : static_cast<M>(step) * std::numeric_limits<M>::denorm_min();
            } else {
              r.key = spread ? static_cast<M>(hash >> (64 - 8 * sizeof(M)))
                             : static_cast<M>(std::is_signed_v<M> ? k % 61 - 30 : k % 61);
            }
            r.id = static_cast<decltype(r.id)>(id++);
          }
          const std::string what = std::string(K::name) + ", " + comp_name + ", " + name(p) +
                                   " of " + std::to_string(n) + (spread ? "" : ", close keys");
          auto expected = v;
          sad::sort_with<K>(expected, comp, by_key);
          auto got = v;
          sad::sort_with<K>(got, comp, &R::key);
          ASSERT_TRUE(same(got, expected)) << what;
          if (n <= 300) {
            // std::stable_sort's order, but where NaNs leave `<` no order:
            // then the scalar insertion's, which the projection's must be.
            expected = v;
            if constexpr (std::is_floating_point_v<M>) {
              sad::insert_sort_with<K>(expected, comp, by_key);
            } else {
              std::stable_sort(expected.begin(), expected.end(),
                               [comp](const R& a, const R& b) { return comp(a.key, b.key); });
            }
            got = v;
            sad::insert_sort_with<K>(got, comp, &R::key);
            ASSERT_TRUE(same(got, expected)) << "insert_sort, " << what;
          }
        }
      }
    }
  };
  support::for_each_kernel_set([&](auto set) {
    if (!decltype(set)::supported()) return;
    check(set, std::less<>{}, "std::less");
    check(set, std::greater<>{}, "std::greater");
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
  for (int n : {0, 1, 2, insertion_limit - 1, insertion_limit, insertion_limit + 1, 100, 257, 1000,
                50'000}) {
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
      // -0.0 before +0.0 under <, after it under std::greater; under both,
      // the NaNs with the sign bit clear first.
      std::vector<bool> zero_signs;
      for (auto it = scalar.begin(); it != numbers_end; ++it) {
        if (*it == F{0}) zero_signs.push_back(std::signbit(*it));
      }
      ASSERT_TRUE(std::is_partitioned(zero_signs.begin(), zero_signs.end(),
                                      [&](bool negative) { return negative != down; }))
          << how << ": the zeros";
      ASSERT_TRUE(
          std::is_partitioned(numbers_end, scalar.end(), [](F x) { return !std::signbit(x); }))
          << how << ": the NaNs";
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

// Contiguous keys of every type the kernels take, under comparisons that are
// neither `<` nor `>`: they go by the scalar code, and the result is ordered
// by the comparison itself (checked against std::sort's, class by class).
template <class T>
class CustomComparisons : public testing::Test {};
using vector_key_types =
    testing::Types<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t,
                   std::uint32_t, std::int64_t, std::uint64_t, float, double>;
TYPED_TEST_SUITE(CustomComparisons, vector_key_types);

TYPED_TEST(CustomComparisons, OrderByTheComparisonItself) {
  using T = TypeParam;
  std::mt19937_64 g(17);
  const auto magnitude = [](T x) {
    if constexpr (std::is_signed_v<T>) {
      return x < T{0} ? -static_cast<double>(x) : static_cast<double>(x);
    } else {
      return static_cast<double>(x);
    }
  };
  const auto descending = [](T a, T b) { return b < a; };
  const auto by_magnitude = [&](T a, T b) { return magnitude(a) < magnitude(b); };
  const auto by_last_digit = [](T a, T b) {
    return static_cast<long long>(a) % 10 < static_cast<long long>(b) % 10;
  };
  for (int n : {insertion_limit, insertion_limit + 1, 1000, 5000}) {
    std::vector<T> keys(static_cast<std::size_t>(n));
    for (auto& k : keys) {
      k = static_cast<T>(static_cast<std::int64_t>(g() % 2001) - (std::is_signed_v<T> ? 1000 : 0));
    }
    const auto check = [&](auto comp, const char* what) {
      auto got = keys;
      sequence_algorithms::isort(got, comp);
      auto expected = keys;
      std::sort(expected.begin(), expected.end(), comp);
      EXPECT_TRUE(std::is_sorted(got.begin(), got.end(), comp)) << what << ", " << n;
      // Equal under comp, keys may stand in any order: compare the classes.
      auto got_sorted = got;
      std::sort(got_sorted.begin(), got_sorted.end());
      auto all = keys;
      std::sort(all.begin(), all.end());
      EXPECT_EQ(got_sorted, all) << what << ", " << n << ": not a permutation";
      for (std::size_t i = 0; i < got.size(); ++i) {
        ASSERT_FALSE(comp(got[i], expected[i]) || comp(expected[i], got[i]))
            << what << ", " << n << ", at " << i;
      }
    };
    check(descending, "descending");
    check(by_magnitude, "by magnitude");
    check(by_last_digit, "by the last decimal digit");
  }
}

// A result that converts to bool, as a comparison may return.
struct verdict {
  bool yes;
  operator bool() const { return yes; }  // NOLINT(google-explicit-constructor)
};

// Every form of comparison and projection that std::ranges::sort takes, on
// the keys the fast paths take: parameters by non-const reference and by
// value, a result that only converts to bool, projections that return a
// reference or a value. Each sorts as std::ranges::sort does.
TYPED_TEST(CustomComparisons, EveryFormStdRangesSortTakes) {
  using T = TypeParam;
  std::mt19937_64 g(19);
  for (int n : {insertion_limit, 1000, 5000}) {
    std::vector<T> keys(static_cast<std::size_t>(n));
    for (auto& k : keys) k = static_cast<T>(g() % 100);
    auto all = keys;
    std::ranges::sort(all);
    const auto check = [&](auto comp, auto proj, const char* what) {
      // Keys equal under the comparison may differ: the projected keys must
      // be std::ranges::sort's, and the keys the same ones.
      const auto projected = [&](std::vector<T> v) {
        std::vector<std::remove_cvref_t<decltype(proj(v[0]))>> p;
        p.reserve(v.size());
        for (T& x : v) p.push_back(proj(x));
        return p;
      };
      auto expected = keys;
      std::ranges::sort(expected, comp, proj);
      const auto expect_sorted = [&](std::vector<T> got, const std::string& form) {
        EXPECT_EQ(projected(got), projected(expected)) << form << ", " << what << ", " << n;
        std::ranges::sort(got);
        EXPECT_EQ(got, all) << form << ", " << what << ", " << n << ": not a permutation";
      };
      auto got = keys;
      sequence_algorithms::isort(got, comp, proj);
      expect_sorted(got, "isort");
      got = keys;
      sequence_algorithms::isort(got.begin(), got.end(), comp, proj);
      expect_sorted(got, "isort of iterators");
      if (n <= 1000) {
        got = keys;
        sequence_algorithms::insert_sort(got, comp, proj);
        expect_sorted(got, "insert_sort");
      }
    };
    const auto same = [](T& a) -> T& { return a; };
    check([](T& a, T& b) { return a < b; }, std::identity{}, "by non-const reference");
    check([](T a, T b) { return a < b; }, std::identity{}, "by value");
    check([](const T& a, const T& b) { return verdict{a < b}; }, std::identity{},
          "a result convertible to bool");
    check([](T& a, T& b) { return b < a; }, same, "by non-const reference, projected");
    check(sequence_algorithms::less{}, same, "projected to a non-const reference");
    check(
        std::greater<>{}, [](T& a) { return a; }, "projected to a value, under >");
    check(
        std::ranges::less{}, [](T a) { return static_cast<T>(a / 2); }, "projected to half");
  }
}

// Floats with every kind of bits: NaNs of both signs, quiet and signalling,
// with payloads; both zeros, both infinities, denormals and repeats, in an
// order no sort leaves alone, and more of them than one insertion takes.
template <class F>
constexpr std::array<F, 3 * insertion_limit / 2> floats_of_every_kind() {
  using U = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  using limits = std::numeric_limits<F>;
  constexpr U sign = U{1} << (8 * sizeof(U) - 1);
  const U quiet = std::bit_cast<U>(limits::quiet_NaN());
  const U signalling = std::bit_cast<U>(limits::infinity()) | 1;
  const U kinds[] = {quiet,
                     quiet | sign,
                     quiet | 5,
                     quiet | sign | 9,
                     signalling,
                     signalling | sign,
                     U{0},
                     sign,
                     std::bit_cast<U>(limits::infinity()),
                     std::bit_cast<U>(limits::infinity()) | sign,
                     std::bit_cast<U>(limits::denorm_min()),
                     std::bit_cast<U>(limits::denorm_min()) | sign,
                     std::bit_cast<U>(limits::max()),
                     std::bit_cast<U>(limits::lowest()),
                     std::bit_cast<U>(F{1}),
                     std::bit_cast<U>(F{-1}),
                     std::bit_cast<U>(F{0.5}),
                     std::bit_cast<U>(F{-3})};
  constexpr int count = static_cast<int>(std::size(kinds));
  std::array<F, 3 * insertion_limit / 2> a{};
  for (int i = 0; i < static_cast<int>(a.size()); ++i) {
    a[static_cast<std::size_t>(i)] = std::bit_cast<F>(kinds[(7 * i + 3) % count]);
  }
  return a;
}

template <class F, class Comp>
constexpr auto bits_sorted_at_compile_time(Comp comp) {
  using U = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  auto a = floats_of_every_kind<F>();
  sequence_algorithms::isort(a, comp);
  std::array<U, a.size()> bits{};
  for (std::size_t i = 0; i < a.size(); ++i) bits[i] = std::bit_cast<U>(a[i]);
  return bits;
}

// The order of floats is the same in constant evaluation, at run time, and
// through volatile keys: bit for bit, NaNs and zeros included.
TYPED_TEST(FloatKeys, SameOrderInConstantEvaluationAndThroughVolatile) {
  using F = TypeParam;
  using U = std::conditional_t<sizeof(F) == 4, std::uint32_t, std::uint64_t>;
  const auto check = [](auto comp, const char* what) {
    constexpr auto compile_time = bits_sorted_at_compile_time<F>(decltype(comp){});
    auto run_time = floats_of_every_kind<F>();
    sequence_algorithms::isort(run_time, comp);
    volatile F through_volatile[run_time.size()];
    const auto input = floats_of_every_kind<F>();
    for (std::size_t i = 0; i < input.size(); ++i) through_volatile[i] = input[i];
    sequence_algorithms::isort(std::begin(through_volatile), std::end(through_volatile), comp);
    for (std::size_t i = 0; i < run_time.size(); ++i) {
      const F v = through_volatile[i];
      EXPECT_EQ(compile_time[i], std::bit_cast<U>(run_time[i])) << what << ", at " << i;
      EXPECT_EQ(std::bit_cast<U>(v), std::bit_cast<U>(run_time[i]))
          << what << ", volatile, at " << i;
    }
  };
  check(std::less<>{}, "<");
  check(std::greater<>{}, ">");
}

}  // namespace
