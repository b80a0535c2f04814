// Benchmarks of the listing, the shuffle and the sort against their peers,
// all in one run, followed by a table of ratios against the peers.
//
// Standard output is sent to /dev/null so that the listing benchmarks write
// through std::cout as the program does; the results go to standard error
// (and, with --benchmark_out=FILE, to a JSON file).
//
// Extra flag: --huge adds 10^8 elements to the sizes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <boost/sort/spreadsort/spreadsort.hpp>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"

namespace {

namespace sa = sequence_algorithms;
using value = std::int32_t;

bool failed = false;  // a result check failed somewhere

void fail(benchmark::State& st, const char* what) {
  failed = true;
  st.SkipWithError(what);
}

// ------------------------------------------------------------- inputs

enum class pattern { shuffled, sorted, reverse, equal, organ_pipe, distinct16, sawtooth };

struct pattern_info {
  pattern p;
  const char* name;
};
constexpr pattern_info patterns[] = {
    {pattern::shuffled, "shuffled"},     {pattern::sorted, "sorted"},
    {pattern::reverse, "reverse"},       {pattern::equal, "all_equal"},
    {pattern::organ_pipe, "organ_pipe"}, {pattern::distinct16, "16_distinct"},
    {pattern::sawtooth, "sawtooth"},
};

std::vector<value> make_input(pattern p, std::int64_t n) {
  std::vector<value> v(static_cast<std::size_t>(n));
  std::mt19937 g(42);
  const std::int64_t tooth = std::max<std::int64_t>(n / 16, 1);  // 16 ascending runs
  for (std::int64_t i = 0; i < n; ++i) {
    value x = 0;
    switch (p) {
      case pattern::shuffled:
        x = static_cast<value>(g());
        break;
      case pattern::sorted:
        x = static_cast<value>(i);
        break;
      case pattern::reverse:
        x = static_cast<value>(n - i);
        break;
      case pattern::equal:
        x = 7;
        break;
      case pattern::organ_pipe:
        x = static_cast<value>(std::min(i, n - i));
        break;
      case pattern::distinct16:
        x = static_cast<value>(g() % 16);
        break;
      case pattern::sawtooth:
        x = static_cast<value>(i % tooth);
        break;
    }
    v[static_cast<std::size_t>(i)] = x;
  }
  return v;
}

// ------------------------------------------------------------- sorts

using sort_fn = void (*)(value*, value*);
struct sorter {
  const char* name;
  sort_fn run;
};
const sorter sorters[] = {
    {"isort", [](value* b, value* e) { sa::isort(b, e); }},
    {"std_sort", [](value* b, value* e) { std::sort(b, e); }},
    {"std_stable_sort", [](value* b, value* e) { std::stable_sort(b, e); }},
    {"pdqsort_branchless", [](value* b, value* e) { boost::sort::pdqsort_branchless(b, e); }},
    {"spreadsort", [](value* b, value* e) { boost::sort::spreadsort::spreadsort(b, e); }},
};

void bm_sort(benchmark::State& st, sort_fn run, pattern p, std::int64_t n) {
  const auto input = make_input(p, n);
  auto v = input;
  for (auto _ : st) {
    st.PauseTiming();
    std::copy(input.begin(), input.end(), v.begin());
    st.ResumeTiming();
    run(v.data(), v.data() + v.size());
    benchmark::ClobberMemory();
  }
  auto expected = input;
  std::sort(expected.begin(), expected.end());
  if (v != expected) fail(st, "not sorted");
  st.SetItemsProcessed(st.iterations() * n);
}

// ------------------------------------------------------------- shuffles

// True when v holds 1 ... v.size() in some order; sorts v.
bool holds_one_to_n(std::vector<value>& v) {
  std::sort(v.begin(), v.end());
  for (std::size_t i = 0; i < v.size(); ++i) {
    if (v[i] != static_cast<value>(i + 1)) return false;
  }
  return true;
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
    {"shuffling", [](value* b, value* e, std::mt19937& g) { sa::shuffling(b, e, g); }},
    {"plain_loop", plain_shuffle},
    {"std_shuffle", [](value* b, value* e, std::mt19937& g) { std::shuffle(b, e, g); }},
};

void bm_shuffle(benchmark::State& st, shuffle_fn run, std::int64_t n) {
  std::vector<value> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 1);
  std::mt19937 g(7);
  for (auto _ : st) {
    run(v.data(), v.data() + v.size(), g);
    benchmark::ClobberMemory();
  }
  if (!holds_one_to_n(v)) return fail(st, "not a permutation");
  st.SetItemsProcessed(st.iterations() * n);
}

// The two halves of a large shuffle apart: the engine's n - 1 calls alone,
// and the n - 1 swaps alone with their targets drawn beforehand and
// prefetched as far ahead as the shuffle does. They show where its time goes.
void bm_engine_only(benchmark::State& st, std::int64_t n) {
  std::mt19937 g(7);
  for (auto _ : st) {
    std::uint32_t sum = 0;
    for (std::int64_t k = n - 1; k > 0; --k) sum += static_cast<std::uint32_t>(g());
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * n);
}

void bm_swaps_only(benchmark::State& st, std::int64_t n) {
  std::vector<value> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 1);
  std::vector<std::uint32_t> target(static_cast<std::size_t>(n));
  std::mt19937 g(7);
  for (std::int64_t k = n - 1; k > 0; --k) {
    target[static_cast<std::size_t>(k)] = static_cast<std::uint32_t>(sa::detail::bounded(g, k));
  }
  constexpr std::int64_t ahead = sa::detail::shuffle_lookahead;
  for (auto _ : st) {
    value* const b = v.data();
    const std::uint32_t* const t = target.data();
    for (std::int64_t k = n - 1; k > 0; --k) {
      if (k > ahead) sa::detail::prefetch(b + t[k - ahead]);
      std::swap(b[t[k]], b[k]);
    }
    benchmark::ClobberMemory();
  }
  if (!holds_one_to_n(v)) return fail(st, "not a permutation");
  st.SetItemsProcessed(st.iterations() * n);
}

// ------------------------------------------------------------- listings

constexpr int per_line = 16;

void stream_listing(std::ostream& out, const value* b, const value* e) {
  for (std::ptrdiff_t p = 0; b + p != e; ++p) out << b[p] << " \n"[(p + 1) % per_line == 0];
  out << '\n' << std::flush;
}

using list_fn = void (*)(std::ostream&, const value*, const value*);
struct lister {
  const char* name;
  list_fn run;
};
const lister listers[] = {
    {"displaying",
     [](std::ostream& o, const value* b, const value* e) { sa::displaying(o, b, e, per_line); }},
    {"cout_loop", stream_listing},
};

void bm_list(benchmark::State& st, list_fn run, std::int64_t n) {
  // What the program lists: 1 ... n in a random order.
  std::vector<value> v(static_cast<std::size_t>(n));
  std::iota(v.begin(), v.end(), 1);
  std::shuffle(v.begin(), v.end(), std::mt19937(3));
  // Same bytes as the plain loop, checked on the same data first.
  std::ostringstream ours;
  std::ostringstream theirs;
  run(ours, v.data(), v.data() + v.size());
  stream_listing(theirs, v.data(), v.data() + v.size());
  if (ours.str() != theirs.str()) return fail(st, "listing differs from the << loop");
  for (auto _ : st) run(std::cout, v.data(), v.data() + v.size());
  if (!std::cout) fail(st, "standard output failed");
  st.SetItemsProcessed(st.iterations() * n);
}

// ------------------------------------------------------------- ratios

// Collects the fastest repetition of every benchmark while printing as usual.
class collecting_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;  // name -> seconds per iteration

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto [it, fresh] = best.try_emplace(r.run_name.function_name, t);
      if (!fresh) it->second = std::min(it->second, t);
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

struct target {
  std::string ours, peer;
  double limit;
};

void print_ratios(const std::map<std::string, double>& best) {
  std::vector<target> targets;
  for (auto n : {std::int64_t{10'000}, std::int64_t{1'000'000}, std::int64_t{10'000'000}}) {
    const auto s = "/shuffled/" + std::to_string(n);
    targets.push_back({"sort/isort" + s, "sort/std_sort" + s, 0.5});
    targets.push_back({"sort/isort" + s, "sort/pdqsort_branchless" + s, 0.95});
  }
  for (const auto& [p, name] : patterns) {
    if (p == pattern::shuffled) continue;
    const auto s = std::string("/") + name + "/1000000";
    targets.push_back({"sort/isort" + s, "sort/std_sort" + s, 1.5});
  }
  targets.push_back({"shuffle/shuffling/10000000", "shuffle/plain_loop/10000000", 0.35});
  targets.push_back({"list/displaying/10000000", "list/cout_loop/10000000", 0.15});

  std::fprintf(stderr, "\n| ours | peer | ratio | target | |\n| --- | --- | --- | --- | --- |\n");
  for (const auto& t : targets) {
    const auto a = best.find(t.ours);
    const auto b = best.find(t.peer);
    if (a == best.end() || b == best.end()) continue;
    const double r = a->second / b->second;
    std::fprintf(stderr, "| %s | %s | %.3f | %.2f | %s |\n", t.ours.c_str(), t.peer.c_str(), r,
                 t.limit, r <= t.limit ? "met" : "MISSED");
  }

  // Every sort, shuffle and listing against the first entry of its group.
  std::fprintf(stderr,
               "\n| benchmark | ns per element | ratio to isort / shuffling / displaying |\n"
               "| --- | --- | --- |\n");
  for (const auto& [name, t] : best) {
    const auto last = name.rfind('/');
    const double n = std::stod(name.substr(last + 1));
    const auto first = name.find('/');
    const auto second = name.find('/', first + 1);
    const std::string group = name.substr(0, first);
    const std::string ours = group == "sort"      ? "isort"
                             : group == "shuffle" ? "shuffling"
                                                  : "displaying";
    const auto ref = best.find(group + "/" + ours + name.substr(second));
    std::fprintf(stderr, "| %s | %.2f | %s |\n", name.c_str(), t / n * 1e9,
                 ref == best.end() ? "" : std::to_string(t / ref->second).substr(0, 5).c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool huge = false;
  std::erase_if(args, [&](char* a) { return std::string(a) == "--huge" && (huge = true); });
  // Repetitions in random order unless told otherwise: the machine's noise
  // then falls on every contender alike, and the fastest repetition counts.
  std::string reps = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool has_reps = false;
  for (char* a : args) has_reps = has_reps || std::string(a).starts_with("--benchmark_repetitions");
  if (!has_reps) args.insert(args.begin() + 1, {reps.data(), interleave.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  std::vector<std::int64_t> sizes{1'000, 10'000, 100'000, 1'000'000, 10'000'000};
  if (huge) sizes.push_back(100'000'000);

  for (const auto& s : sorters) {
    for (const auto& [p, pname] : patterns) {
      for (auto n : sizes) {
        if (p != pattern::shuffled && n != 1'000'000) continue;
        const std::string name =
            std::string("sort/") + s.name + "/" + pname + "/" + std::to_string(n);
        benchmark::RegisterBenchmark(name.c_str(), bm_sort, s.run, p, n)
            ->Unit(benchmark::kMillisecond);
      }
    }
  }
  for (const auto& s : shufflers) {
    for (auto n : sizes) {
      const std::string name = std::string("shuffle/") + s.name + "/" + std::to_string(n);
      benchmark::RegisterBenchmark(name.c_str(), bm_shuffle, s.run, n)
          ->Unit(benchmark::kMillisecond);
    }
  }
  {
    const std::int64_t n = 10'000'000;
    const std::string engine = std::string("shuffle/engine_only/") + std::to_string(n);
    const std::string swaps = std::string("shuffle/swaps_only/") + std::to_string(n);
    benchmark::RegisterBenchmark(engine.c_str(), bm_engine_only, n)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(swaps.c_str(), bm_swaps_only, n)->Unit(benchmark::kMillisecond);
  }
  for (const auto& l : listers) {
    for (auto n : sizes) {
      if (n > 10'000'000) continue;
      const std::string name = std::string("list/") + l.name + "/" + std::to_string(n);
      benchmark::RegisterBenchmark(name.c_str(), bm_list, l.run, n)->Unit(benchmark::kMillisecond);
    }
  }

  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    std::perror("/dev/null");
    return 1;
  }
  collecting_reporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_ratios(reporter.best);
  benchmark::Shutdown();
  return failed ? 1 : 0;
}
