// SPDX-License-Identifier: BSL-1.0
// The shuffle against the textbook loop and std::shuffle, and its two
// halves, the engine and the swaps, apart.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <type_traits>
#include <vector>

#include "bench.hpp"

namespace bench {
namespace {

using value = std::int32_t;

// True when v holds 1 ... v.size() in some order other than ascending.
template <class T>
bool shuffled_one_to_n(std::vector<T> v) {
  const bool moved = v.size() < 2 || !std::is_sorted(v.begin(), v.end());
  std::sort(v.begin(), v.end());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != static_cast<T>(i + 1)) return false;
  }
  return moved;
}

// The textbook loop: one freshly set up distribution per step.
void plain_shuffle(value* b, value* e, std::mt19937& g) {
  for (std::ptrdiff_t k = e - b - 1; k > 0; --k) {
    std::uniform_int_distribution<std::ptrdiff_t> d(0, k);
    std::swap(b[d(g)], b[k]);
  }
}

using shuffle_fn = void (*)(value*, value*, std::mt19937&);
struct shuffler {
  const char* name;
  shuffle_fn run;
};
const shuffler shufflers[] = {
    {"shuffling", [](value* b, value* e, std::mt19937&) { sa::shuffling(b, e); }},
    {"plain_loop", plain_shuffle},
    {"std_shuffle", [](value* b, value* e, std::mt19937& g) { std::shuffle(b, e, g); }},
};

// Each call shuffles what the previous one left, so no two calls see the same
// input.
void bm_shuffle(benchmark::State& st, shuffle_fn run, std::size_t n) {
  std::vector<value> v(n);
  std::iota(v.begin(), v.end(), 1);
  std::mt19937 g(7);
  for (auto _ : st) {
    timed(st, [&] {
      run(v.data(), v.data() + v.size(), g);
      benchmark::ClobberMemory();
    });
  }
  if (!shuffled_one_to_n(v)) return fail(st, "not a shuffled permutation");
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(n));
}

// The two halves of a shuffle apart: the n - 1 calls of the process's engine
// alone, and the n - 1 swaps alone with their targets drawn beforehand and
// prefetched as far ahead as the shuffle does. They show where its time goes.
using engine = std::remove_cvref_t<decltype(sa::process_rng())>;

void bm_engine_only(benchmark::State& st, std::size_t n) {
  engine g = sa::process_rng();
  for (auto _ : st) {
    timed(st, [&] {
      std::uint32_t sum = 0;
      for (std::size_t k = n - 1; k > 0; --k) sum += static_cast<std::uint32_t>(g());
      benchmark::DoNotOptimize(sum);
    });
  }
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(n));
}

void bm_swaps_only(benchmark::State& st, std::size_t n) {
  std::vector<value> v(n);
  std::iota(v.begin(), v.end(), 1);
  std::vector<std::uint32_t> target(n);
  std::mt19937 g(7);
  for (std::size_t k = n - 1; k > 0; --k) {
    target[k] = std::uniform_int_distribution<std::uint32_t>(0, static_cast<std::uint32_t>(k))(g);
  }
  constexpr std::size_t ahead = sa::detail::shuffle_lookahead;
  for (auto _ : st) {
    timed(st, [&] {
      value* const b = v.data();
      const std::uint32_t* const t = target.data();
      for (std::size_t k = n - 1; k > 0; --k) {
        if (k > ahead) __builtin_prefetch(b + t[k - ahead], 1);
        std::swap(b[t[k]], b[k]);
      }
      benchmark::ClobberMemory();
    });
  }
  if (!shuffled_one_to_n(v)) return fail(st, "not a shuffled permutation");
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(n));
}

}  // namespace

void register_shuffles(const std::vector<std::size_t>& sizes) {
  for (const auto& s : shufflers) {
    for (const std::size_t n : sizes) {
      if (n > 10'000'000) continue;
      const std::string name = std::string("shuffle/") + s.name + "/" + std::to_string(n);
      timed_case(name, bm_shuffle, s.run, n);
    }
  }
  for (const std::size_t n : key_type_sizes) {
    const std::string engine_name = "shuffle/engine_only/" + std::to_string(n);
    const std::string swaps_name = "shuffle/swaps_only/" + std::to_string(n);
    timed_case(engine_name, bm_engine_only, n);
    timed_case(swaps_name, bm_swaps_only, n);
  }
}

}  // namespace bench
