// SPDX-License-Identifier: BSL-1.0
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <iostream>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "kernels.hpp"
#include "patterns.hpp"
#include "sequence_algorithms.hpp"
#include "sequence_algorithms/vector.hpp"

// Under AddressSanitizer the slots around a range are poisoned, so that a
// read outside it fails as surely as a write.
#if defined(__SANITIZE_ADDRESS__)
#define VECTOR_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VECTOR_TEST_ASAN 1
#endif
#endif
#if defined(VECTOR_TEST_ASAN)
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

namespace {

using sequence_algorithms::detail::insertion_limit;

// Calls f(K{}) for every vector kernel set this build carries and this
// machine runs; says which it skips.
template <class F>
void for_each_vector_set(F&& f) {
  support::for_each_kernel_set([&](auto set) {
    using K = decltype(set);
    if constexpr (!std::is_same_v<K, sequence_algorithms::detail::scalar_kernels>) {
      if (K::supported()) {
        f(set);
      } else {
        std::cout << "skipped: this machine does not run the " << K::name << " kernel set\n";
      }
    }
  });
}

template <class T>
class VectorKeys : public ::testing::Test {};
using key_types = ::testing::Types<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t,
                                   std::int32_t, std::uint32_t, std::int64_t, std::uint64_t>;
TYPED_TEST_SUITE(VectorKeys, key_types);

// The inputs: the extremes of the type are where a signed compare of
// unsigned keys, or a lost bit in widening and narrowing, shows.
using sort_inputs::pattern;
constexpr pattern patterns[] = {
    pattern::shuffled,  pattern::ascending_from_lowest, pattern::descending_from_highest,
    pattern::equal,     pattern::few_distinct,          pattern::extremes,
    pattern::organ_pipe};

// Keys beside the range under test, which no call may touch.
constexpr std::size_t guard = 64;
template <class T>
constexpr T guard_key = static_cast<T>(0x5a);

// Runs f on a copy of `keys` with guard keys on either side (poisoned under
// AddressSanitizer) and checks that the guards are unchanged; returns the copy.
template <class T, class F>
std::vector<T> run_guarded(const std::vector<T>& keys, F f) {
  std::vector<T> buffer(guard, guard_key<T>);
  buffer.insert(buffer.end(), keys.begin(), keys.end());
  buffer.insert(buffer.end(), guard, guard_key<T>);
  T* const first = buffer.data() + guard;
  T* const last = first + keys.size();
  ASAN_POISON_MEMORY_REGION(buffer.data(), guard * sizeof(T));
  ASAN_POISON_MEMORY_REGION(last, guard * sizeof(T));
  f(first, static_cast<std::ptrdiff_t>(keys.size()));
  ASAN_UNPOISON_MEMORY_REGION(buffer.data(), buffer.size() * sizeof(T));
  const auto untouched = [](T x) { return x == guard_key<T>; };
  EXPECT_TRUE(std::all_of(buffer.data(), first, untouched)) << "a key before the range changed";
  EXPECT_TRUE(std::all_of(last, buffer.data() + buffer.size(), untouched))
      << "a key after the range changed";
  return {first, last};
}

template <class T>
std::vector<T> sorted(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// Both vector partitions of `keys` against std::partition_copy's: the same
// count, and the same keys on each side.
template <class K, class T>
void expect_partitions(const std::vector<T>& keys, T pivot, bool equal_left,
                       const std::string& what) {
  std::vector<T> left;
  std::vector<T> right;
  std::partition_copy(keys.begin(), keys.end(), std::back_inserter(left), std::back_inserter(right),
                      [&](T k) { return equal_left ? !(pivot < k) : k < pivot; });
  for (bool runs : {false, true}) {
    std::ptrdiff_t l = -1;
    std::ptrdiff_t moved = 0;
    const auto result = run_guarded(keys, [&](T* a, std::ptrdiff_t n) {
      const auto partition = [&]<bool equal>() {
        if (!runs) return K::template partition<equal>(a, n, pivot);
        const auto p = K::template partition_runs<equal>(a, n, pivot);
        moved = p.moved;
        return p.left;
      };
      l = equal_left ? partition.template operator()<true>()
                     : partition.template operator()<false>();
    });
    const std::string how =
        std::string(K::name) + ", " + what + (runs ? ", the partition for runs" : "");
    ASSERT_EQ(l, static_cast<std::ptrdiff_t>(left.size())) << how;
    const auto split = result.begin() + l;
    ASSERT_EQ(sorted(std::vector<T>(result.begin(), split)), sorted(left)) << how << ", left";
    ASSERT_EQ(sorted(std::vector<T>(split, result.end())), sorted(right)) << how << ", right";
    // The partition for runs moves nothing that is on its side already,
    // and counts what it moves.
    if (runs) {
      std::ptrdiff_t changed = 0;
      for (std::size_t i = 0; i < keys.size(); ++i) changed += result[i] != keys[i] ? 1 : 0;
      ASSERT_EQ(moved, changed) << how;
    }
  }
}

// Every size up to 300 crosses the partition's thresholds for every lane
// count: the keys held aside, whole blocks, single vectors, the scalar tail.
// Each pivot is tried with its equals on either side: one from the keys,
// one beyond each end of the type's range, and zero.
template <class K, class T>
void partitions_match() {
  std::mt19937_64 g(14);
  std::vector<std::size_t> sizes(301);
  for (std::size_t n = 0; n < sizes.size(); ++n) sizes[n] = n;
  sizes.insert(sizes.end(), {1000, 4099, 65537});
  for (const pattern p : patterns) {
    for (std::size_t n : sizes) {
      const auto keys = sort_inputs::make_input<T>(p, n, g);
      std::vector<T> pivots = {std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), T{0}};
      if (n > 0) pivots.push_back(keys[g() % n]);
      for (T pivot : pivots) {
        for (bool equal_left : {false, true}) {
          expect_partitions<K>(keys, pivot, equal_left,
                               std::string(name(p)) + " of " + std::to_string(n) + ", pivot " +
                                   std::to_string(pivot) + (equal_left ? ", equals left" : ""));
          if (::testing::Test::HasFatalFailure()) return;
        }
      }
    }
  }
}

TYPED_TEST(VectorKeys, PartitionMatchesTheScalarPartition) {
  using T = TypeParam;
  for_each_vector_set([](auto set) { partitions_match<decltype(set), T>(); });
}

// The vector insertion against the scalar insertion sort: identical results
// at every length it takes, over the patterns and over tiny alphabets, where
// the insertion meets many keys equal to one in the run.
template <class K, class T>
void insertions_match() {
  namespace sad = sequence_algorithms::detail;
  std::mt19937_64 g(32);
  const auto expect_same = [](const std::vector<T>& keys, const std::string& what) {
    auto expected = keys;
    sad::insert_sort_with<sad::scalar_kernels>(expected.begin(), expected.end());
    const auto result = run_guarded(keys, [](T* a, std::ptrdiff_t n) { K::insert_sort(a, n); });
    ASSERT_EQ(result, expected) << K::name << ", " << what;
  };
  // Two ranges sorted by one call, a gap between them that must stay as it
  // was: each comes out as the single insertion gives it, whatever the
  // other's length, and neither is written past its end.
  const auto expect_pair = [](const std::vector<T>& first, const std::vector<T>& second,
                              const std::string& what) {
    const std::vector<T> gap(16, T{7});
    std::vector<T> keys = first;
    keys.insert(keys.end(), gap.begin(), gap.end());
    keys.insert(keys.end(), second.begin(), second.end());
    auto expected = keys;
    const auto at = static_cast<std::ptrdiff_t>(first.size());
    const auto second_at = at + static_cast<std::ptrdiff_t>(gap.size());
    sad::insert_sort_with<sad::scalar_kernels>(expected.begin(), expected.begin() + at);
    sad::insert_sort_with<sad::scalar_kernels>(expected.begin() + second_at, expected.end());
    const auto result = run_guarded(keys, [&](T* a, std::ptrdiff_t n) {
      K::insert_sort_pair(a, at, a + second_at, n - second_at);
    });
    ASSERT_EQ(result, expected) << K::name << ", " << what;
  };
  for (const pattern p : patterns) {
    for (std::size_t n = 0; n <= static_cast<std::size_t>(insertion_limit); ++n) {
      for (int trial = 0; trial < 4; ++trial) {
        expect_same(sort_inputs::make_input<T>(p, n, g),
                    std::string(name(p)) + " of " + std::to_string(n));
        if (::testing::Test::HasFatalFailure()) return;
        const std::size_t m = g() % (insertion_limit + 1);
        expect_pair(
            sort_inputs::make_input<T>(p, n, g), sort_inputs::make_input<T>(p, m, g),
            std::string(name(p)) + " of " + std::to_string(n) + " and of " + std::to_string(m));
        if (::testing::Test::HasFatalFailure()) return;
      }
    }
  }
  for (int trial = 0; trial < 2000; ++trial) {
    std::vector<T> keys(g() % (insertion_limit + 1));
    const auto alphabet = 1 + g() % 4;
    for (T& k : keys) k = static_cast<T>(std::numeric_limits<T>::max() - g() % alphabet);
    expect_same(keys, "a run of " + std::to_string(keys.size()) + " over a tiny alphabet");
    if (::testing::Test::HasFatalFailure()) return;
  }
}

TYPED_TEST(VectorKeys, InsertionMatchesTheScalarInsertion) {
  using T = TypeParam;
  for_each_vector_set([](auto set) { insertions_match<decltype(set), T>(); });
}

// Each kernel set is there wherever it is built for: NEON on every aarch64
// machine, AVX2 and AVX-512 on the x86-64 machines that have them. A build
// that quietly fell back to scalar code would pass every other test here.
TEST(KernelSet, SupportedWhereTheMachineHasIt) {
  namespace sad = sequence_algorithms::detail;
#if defined(__aarch64__)
  EXPECT_TRUE(sad::neon_kernels::supported());
#elif defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
  EXPECT_EQ(sad::avx2_kernels::supported(), __builtin_cpu_supports("avx2") != 0);
#if defined(SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE)
  // Compiled for any x86-64, the set needs only the AVX2 partition.
  EXPECT_EQ(sad::avx512_kernels::supported(), __builtin_cpu_supports("avx2") != 0);
#else
  EXPECT_EQ(sad::avx512_kernels::supported(), __builtin_cpu_supports("avx512f") != 0 &&
                                                  __builtin_cpu_supports("avx512bw") != 0 &&
                                                  __builtin_cpu_supports("avx512vl") != 0);
#endif
#endif
  EXPECT_TRUE(sad::scalar_kernels::supported());
  // The sort takes the first set of the list that the machine runs.
  std::string first;
  support::for_each_kernel_set([&](auto set) {
    if (first.empty() && decltype(set)::supported()) first = decltype(set)::name;
  });
  std::string chosen;
  sad::with_best_kernels([&](auto set) { chosen = decltype(set)::name; });
  EXPECT_EQ(chosen, first);
}

#if defined(SEQUENCE_ALGORITHMS_HAS_AVX2)
// The AVX2 partition reads its permutations from tables written out in the
// header, which must be the ones make_permutations defines.
TEST(KernelSet, Avx2PermutationTablesAreTheirDefinition) {
  namespace avx2 = sequence_algorithms::detail::avx2;
  EXPECT_EQ(avx2::permutations<4>, avx2::make_permutations<4>());
  EXPECT_EQ(avx2::permutations<8>, avx2::make_permutations<8>());
}
#endif

// The public sorts call the best set through a table they fill at the first
// sort of a key type, which may come from several threads at once: each
// thread sorts right, and the table holds the best set's kernels, or the
// scalar code's where that set does not take the type. (ThreadSanitizer also
// reports a table filled without a guard.)
template <class T>
void first_sorts_at_once_take_the_best_set() {
  namespace sad = sequence_algorithms::detail;
  constexpr int threads = 4;
  std::array<bool, threads> sorted{};
  std::atomic<int> ready{0};
  std::vector<std::thread> pool;
  pool.reserve(threads);
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      std::vector<T> v(2000);
      std::mt19937 g(static_cast<std::uint32_t>(t));
      for (T& x : v) x = static_cast<T>(g());
      ++ready;
      while (ready.load() < threads) {
      }  // every thread makes its first sort at once
      sequence_algorithms::isort(v);
      sorted[static_cast<std::size_t>(t)] = std::is_sorted(v.begin(), v.end());
    });
  }
  for (auto& thread : pool) thread.join();
  for (int t = 0; t < threads; ++t) EXPECT_TRUE(sorted[static_cast<std::size_t>(t)]) << t;
  // Where no set this build carries takes T (64-bit keys on NEON), the
  // sorts take the scalar loop and never consult a table.
  if constexpr (!sad::best_kernels::takes<T>) return;
  sad::kernel_table<T> best = sad::scalar_table<T>;
  sad::with_best_kernels([&](auto set) {
    if constexpr (decltype(set)::template takes<T>) best = decltype(set)::template table<T>;
  });
  const sad::kernel_table<T>& used = sad::best_kernel_table<T>;
  for (std::size_t side = 0; side < 2; ++side) {
    EXPECT_EQ(used.partition[side], best.partition[side]) << side;
    EXPECT_EQ(used.partition_runs[side], best.partition_runs[side]) << side;
  }
  EXPECT_EQ(used.insert_sort, best.insert_sort);
  EXPECT_EQ(used.insert_sort_pair, best.insert_sort_pair);
}

TEST(KernelSet, FirstSortsAtOnceTakeTheBestSet) {
  first_sorts_at_once_take_the_best_set<std::int32_t>();
  first_sorts_at_once_take_the_best_set<std::uint64_t>();
}

// A kernel table that calls another's entries and counts the keys they are
// handed: put in the best set's place, it shows what the public sorts ask of
// a table.
template <class T>
struct counting_table {
  static inline sequence_algorithms::detail::kernel_table<T> inner{};
  static inline long long keys = 0;
  template <bool equal_left>
  static std::ptrdiff_t partition(T* a, std::ptrdiff_t n, T pivot) {
    keys += n;
    return inner.partition[equal_left](a, n, pivot);
  }
  template <bool equal_left>
  static sequence_algorithms::detail::partitioned<std::ptrdiff_t> partition_runs(T* a,
                                                                                 std::ptrdiff_t n,
                                                                                 T pivot) {
    keys += n;
    return inner.partition_runs[equal_left](a, n, pivot);
  }
  static void insert_sort(T* a, std::ptrdiff_t n) {
    keys += n;
    inner.insert_sort(a, n);
  }
  static void insert_sort_pair(T* a, std::ptrdiff_t n, T* b, std::ptrdiff_t m) {
    keys += n + m;
    inner.insert_sort_pair(a, n, b, m);
  }
  static constexpr sequence_algorithms::detail::kernel_table<T> table = {
      .partition = {&partition<false>, &partition<true>},
      .partition_runs = {&partition_runs<false>, &partition_runs<true>},
      .insert_sort = &insert_sort,
      .insert_sort_pair = &insert_sort_pair};
};

// The public sort through each table it may call: the best set's, and the
// scalar code's (the best set on a machine whose sets do not take T). On
// inputs with many equal keys or long runs, which reach both partitions of
// each kind, the order is std::sort's and the keys handed to the kernels
// stay within a few n log2 n: a table whose two partitions were exchanged
// puts equal keys on the wrong side and costs quadratic work here.
template <class T>
void tables_serve_the_public_sort() {
  namespace sad = sequence_algorithms::detail;
  if constexpr (!sad::best_kernels::takes<T>) return;
  sad::best_kernels::prepare<T>();
  const sad::kernel_table<T> best = sad::best_kernel_table<T>;
  const int n = 1 << 14;
  std::mt19937 g(23);
  for (const bool scalar : {false, true}) {
    counting_table<T>::inner = scalar ? sad::scalar_table<T> : best;
    sad::best_kernel_table<T> = counting_table<T>::table;
    for (const pattern p :
         {pattern::equal, pattern::two_values, pattern::few_distinct, pattern::sixteen_distinct,
          pattern::organ_pipe, pattern::sawtooth, pattern::runs_of_1000, pattern::shuffled}) {
      std::vector<T> v = sort_inputs::make_input<T>(p, static_cast<std::size_t>(n), g);
      auto expected = v;
      std::sort(expected.begin(), expected.end());
      counting_table<T>::keys = 0;
      sequence_algorithms::isort(v);
      const std::string what = std::string(scalar ? "the scalar table" : "the best set's table") +
                               ", " + std::string(name(p));
      EXPECT_EQ(v, expected) << what;
      EXPECT_LT(static_cast<double>(counting_table<T>::keys), 4.0 * n * std::log2(n)) << what;
    }
  }
  sad::best_kernel_table<T> = best;
}

TEST(KernelSet, TablesServeThePublicSort) {
  tables_serve_the_public_sort<std::int8_t>();
  tables_serve_the_public_sort<std::int32_t>();
  tables_serve_the_public_sort<std::uint64_t>();
}

}  // namespace
