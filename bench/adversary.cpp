// SPDX-License-Identifier: BSL-1.0
// McIlroy's adversary against each sort: the comparisons it forces, and the
// input it forced on isort replayed as plain ints against the peers.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adversary.hpp"
#include "bench.hpp"

namespace bench {
namespace {

using sort_inputs::adversary;

const std::vector<std::size_t> adversary_sizes{10'000, 100'000, 1'000'000};
const std::vector<std::size_t> replay_sizes{100'000, 1'000'000};

adversary* playing = nullptr;  // the adversary that gas_key's < consults

// An element that is an index into the adversary's values: its < asks the
// adversary, so every sort plays against it through its default form. It is
// small, trivially copyable and its < cannot throw, as for int, so isort
// takes the same path for it as for the ints it is replayed as.
struct gas_key {
  std::int32_t index;
  friend bool operator<(gas_key a, gas_key b) noexcept { return playing->less(a.index, b.index); }
};

// A sort that takes this many times n log2 n comparisons has lost; the
// adversary gives up there rather than play on to the quadratic end.
constexpr double comparison_cap = 100;

double n_log2_n(std::size_t n) {
  return static_cast<double>(n) * std::log2(static_cast<double>(n));
}

struct game {
  double per_n_log2_n = 0;           // comparisons / (n log2 n)
  bool stopped = false;              // the cap was reached
  bool sorted = false;               // the sort's result is in the adversary's order
  std::vector<std::int32_t> forced;  // the input the adversary made, as plain values
};

game play(sort_fn<gas_key> run, std::size_t n) {
  adversary adv(n, static_cast<std::int64_t>(comparison_cap * n_log2_n(n)));
  std::vector<gas_key> keys(n);
  for (std::size_t i = 0; i < n; ++i) keys[i].index = static_cast<std::int32_t>(i);
  playing = &adv;
  run(keys.data(), keys.data() + n);
  playing = nullptr;
  game result;
  result.stopped = adv.stopped();
  result.per_n_log2_n = static_cast<double>(adv.comparisons()) / n_log2_n(n);
  adv.settle(keys.begin(), keys.end(), &gas_key::index);
  const auto& v = adv.values();
  std::vector<bool> seen(n);
  result.sorted = true;
  for (std::size_t i = 0; i < n; ++i) {
    const auto at = static_cast<std::size_t>(keys[i].index);
    result.sorted = result.sorted && at < n && !seen[at] &&
                    (i == 0 || v[static_cast<std::size_t>(keys[i - 1].index)] < v[at]);
    if (at < n) seen[at] = true;
  }
  // Position i held index i at the start, so the forced input is the values.
  if (!result.stopped) result.forced = v;
  return result;
}

// The inputs forced on isort, by size: made once, replayed by several cases.
std::map<std::size_t, game> forced_on_isort;

const game& isort_game(std::size_t n) {
  auto it = forced_on_isort.find(n);
  if (it == forced_on_isort.end()) {
    it = forced_on_isort.emplace(n, play(comparison_sorts<gas_key>[0].run, n)).first;
  }
  return it->second;
}

void bm_adversary(benchmark::State& st, sorter<gas_key> s, std::size_t n) {
  game g;
  for (auto _ : st) {
    timed(st,
          [&] { g = s.run == comparison_sorts<gas_key>[0].run ? isort_game(n) : play(s.run, n); });
  }
  st.counters["per_n_log2_n"] = g.per_n_log2_n;
  if (!g.sorted) fail(st, "not sorted in the adversary's order, or not a permutation");
}

// The input forced on isort, replayed as plain ints. It is one input, but at
// these sizes far too long for a branch predictor to learn.
void bm_replay(benchmark::State& st, sort_fn<std::int32_t> run, std::size_t n) {
  const game& g = isort_game(n);
  if (g.stopped) {
    st.SkipWithError("isort reached the comparison cap: no input to replay");
    return;
  }
  sort_case(st, std::vector<std::vector<std::int32_t>>{g.forced}, run, std::less<>{});
}

}  // namespace

void register_adversary() {
  // The renderer tells a stopped game by this figure.
  benchmark::AddCustomContext("adversary_comparison_cap", std::to_string(comparison_cap));
  for (const auto& s : comparison_sorts<gas_key>) {
    for (const std::size_t n : adversary_sizes) {
      const std::string name = std::string("adversary/") + s.name + "/" + std::to_string(n);
      timed_case(name, bm_adversary, s, n)->Iterations(1)->Repetitions(1);
    }
  }
  for (const auto& s : comparison_sorts<std::int32_t>) {
    if (std::string(s.name) == "pdqsort_branchless") continue;
    for (const std::size_t n : replay_sizes) {
      const std::string name = std::string("replay/") + s.name + "/" + std::to_string(n);
      timed_case(name, bm_replay, s.run, n);
    }
  }
}

}  // namespace bench
