// SPDX-License-Identifier: BSL-1.0
// What every benchmark file shares: the clock, the rotation of inputs, the
// result checks and the registration of a case.
//
// Every timed call gets an input it has not seen lately: a case builds
// several inputs up front and rotates through them, copying the next one into
// place outside the timed region; a steady clock times the call alone
// (manual time). Every case checks its results, and a failed check makes the
// run exit non-zero.
#ifndef SHUFFLE_SORT_BENCH_BENCH_HPP
#define SHUFFLE_SORT_BENCH_BENCH_HPP

#include <benchmark/benchmark.h>

#include <algorithm>
#include <bit>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <chrono>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "patterns.hpp"
#include "sequence_algorithms.hpp"

namespace bench {

namespace sa = sequence_algorithms;

inline bool failed = false;  // a result check failed somewhere

inline void fail(benchmark::State& st, const char* what) {
  failed = true;
  st.SkipWithError(what);
}

// ------------------------------------------------------------- sizes

// The sizes of the sorts of other key types, and of the shuffle's halves.
inline const std::vector<std::size_t> key_type_sizes{100'000, 1'000'000, 10'000'000};

// ------------------------------------------------------------- timing

// Runs f once and reports the steady clock's time for it as the iteration's.
template <class F>
void timed(benchmark::State& st, F&& f) {
  const auto start = std::chrono::steady_clock::now();
  f();
  const auto stop = std::chrono::steady_clock::now();
  st.SetIterationTime(std::chrono::duration<double>(stop - start).count());
}

// A case rotates through at least two and at most most_inputs inputs, as many
// as fit in input_budget: small sizes get many, so that no branch predictor
// learns the sequence of calls; large ones few, each too long to be learnt.
constexpr std::size_t most_inputs = 64;
constexpr std::size_t input_budget = std::size_t{64} << 20;

inline std::size_t rotation(std::size_t bytes_each) {
  return std::clamp<std::size_t>(input_budget / std::max<std::size_t>(bytes_each, 1), 2,
                                 most_inputs);
}

// The seed of a case's k-th input: fixed, so that every contender of a case
// gets the same inputs.
inline std::uint64_t seed_of(std::size_t k) {
  return 0x5eed0000 + k;
}

// ------------------------------------------------------------- inputs

using sort_inputs::pattern;

// The inputs a case rotates through: one for a pattern that draws nothing,
// several for one that does.
template <class T>
std::vector<std::vector<T>> make_inputs(pattern p, std::size_t n) {
  const std::size_t count = sort_inputs::drawn(p) ? rotation(n * sizeof(T)) : 1;
  std::vector<std::vector<T>> inputs;
  for (std::size_t k = 0; k < count; ++k) {
    std::mt19937_64 g(seed_of(k));
    inputs.push_back(sort_inputs::make_input<T>(p, n, g));
  }
  return inputs;
}

// ------------------------------------------------------------- checks

// SplitMix64's finaliser: spreads every bit of x over the result.
inline std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
  x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

template <std::integral T>
std::uint64_t bits(T x) {
  return static_cast<std::uint64_t>(x);
}
inline std::uint64_t bits(float x) {
  return std::bit_cast<std::uint32_t>(x);
}
inline std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}
inline std::uint64_t bits(const std::string& s) {
  return std::hash<std::string>{}(s);
}
inline std::uint64_t bits(std::string_view s) {
  return std::hash<std::string_view>{}(s);
}
template <class A, class B>
std::uint64_t bits(const std::pair<A, B>& p) {
  return mix(bits(p.first)) ^ bits(p.second);
}
template <class A, class B>
std::uint64_t bits(const std::tuple<A, B>& t) {
  return mix(bits(std::get<0>(t))) ^ bits(std::get<1>(t));
}

// An order-independent digest of a range: equal for any two permutations of
// the same values, and almost surely different for any other two ranges.
// Other element types bring their own bits(), found by argument lookup.
template <class T>
std::uint64_t digest(const std::vector<T>& v) {
  std::uint64_t sum = 0;
  for (const T& x : v) sum += mix(bits(x));
  return sum;
}

// ------------------------------------------------------------- sorts

template <class T>
using sort_fn = void (*)(T*, T*);

template <class T>
struct sorter {
  const char* name;
  sort_fn<T> run;
};

// The sorts that need no more than `<`: ours first, then its peers.
template <class T>
inline constexpr sorter<T> comparison_sorts[] = {
    {"isort", [](T* b, T* e) { sa::isort(b, e); }},
    {"std_sort", [](T* b, T* e) { std::sort(b, e); }},
    {"pdqsort_branchless", [](T* b, T* e) { boost::sort::pdqsort_branchless(b, e); }},
};

// Sorts each input of the rotation in turn; each result is checked, the first
// time its input comes round, to be ordered by `ordered` and a permutation.
template <class T, class Sort, class Ordered>
void sort_case(benchmark::State& st, const std::vector<std::vector<T>>& inputs, Sort run,
               Ordered ordered) {
  std::vector<std::uint64_t> digests;
  for (const auto& in : inputs) digests.push_back(digest(in));
  std::vector<T> v(inputs.front().size());
  std::size_t k = 0;
  std::size_t checked = 0;
  for (auto _ : st) {
    std::copy(inputs[k].begin(), inputs[k].end(), v.begin());
    timed(st, [&] {
      run(v.data(), v.data() + v.size());
      benchmark::ClobberMemory();
    });
    if (checked < inputs.size()) {
      ++checked;
      if (!std::is_sorted(v.begin(), v.end(), ordered) || digest(v) != digests[k]) {
        return fail(st, "not sorted, or not a permutation of its input");
      }
    }
    k = k + 1 == inputs.size() ? 0 : k + 1;
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(v.size()));
}

// ------------------------------------------------------------- registration

// Registers case `name` as f(state, args...), timed by the steady clock.
template <class F, class... Args>
benchmark::internal::Benchmark* timed_case(const std::string& name, F f, Args... args) {
  return benchmark::RegisterBenchmark(name.c_str(), f, args...)
      ->UseManualTime()
      ->Unit(benchmark::kMicrosecond);
}

// Each file registers its own cases; sizes are those of the whole run.
void register_sorts(const std::vector<std::size_t>& sizes);
void register_forms();
void register_adversary();
void register_listings(const std::vector<std::size_t>& sizes);
void register_shuffles(const std::vector<std::size_t>& sizes);

}  // namespace bench

#endif  // SHUFFLE_SORT_BENCH_BENCH_HPP
