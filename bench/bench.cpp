// SPDX-License-Identifier: BSL-1.0
// Benchmarks of the sort, the listing and the shuffle against their peers,
// all in one run, followed by tables of ratios against those peers, each
// target with its bound.
//
// Every timed call gets an input it has not seen lately: a case builds
// several inputs up front and rotates through them, copying the next one into
// place outside the timed region; a steady clock times the call alone
// (manual time). Every case checks its results, and a failed check makes the
// run exit non-zero.
//
// Standard output goes to /dev/null so that the listing cases write through
// std::cout as the program does; the reports and tables go to standard error.
//
// Extra flags:
//   --huge          adds 10^8 elements to the shuffled int32 sorts
//   --tables=FILE   writes the tables, in Markdown, to FILE as well
#include <benchmark/benchmark.h>
#include <hwy/contrib/sort/vqsort.h>
#include <hwy/targets.h>

#include <algorithm>
#include <array>
#include <bit>
#include <boost/sort/pdqsort/pdqsort.hpp>
#include <charconv>
#include <chrono>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "sequence_algorithms.hpp"

namespace {

namespace sa = sequence_algorithms;

bool failed = false;  // a result check failed somewhere

void fail(benchmark::State& st, const char* what) {
  failed = true;
  st.SkipWithError(what);
}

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

std::size_t rotation(std::size_t bytes_each) {
  return std::clamp<std::size_t>(input_budget / std::max<std::size_t>(bytes_each, 1), 2,
                                 most_inputs);
}

// The seed of a case's k-th input: fixed, so that every contender of a case
// gets the same inputs.
std::uint64_t seed_of(std::size_t k) {
  return 0x5eed0000 + k;
}

// ------------------------------------------------------------- checks

// SplitMix64's finaliser: spreads every bit of x over the result.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9;
  x = (x ^ (x >> 27)) * 0x94d049bb133111eb;
  return x ^ (x >> 31);
}

// A value with a key member, sorted through a projection onto the key.
struct keyed {
  std::int32_t key;
};

template <std::integral T>
std::uint64_t bits(T x) {
  return static_cast<std::uint64_t>(x);
}
std::uint64_t bits(float x) {
  return std::bit_cast<std::uint32_t>(x);
}
std::uint64_t bits(double x) {
  return std::bit_cast<std::uint64_t>(x);
}
std::uint64_t bits(keyed x) {
  return bits(x.key);
}
std::uint64_t bits(const std::string& s) {
  return std::hash<std::string>{}(s);
}

// An order-independent digest of a range: equal for any two permutations of
// the same values, and almost surely different for any other two ranges.
template <class T>
std::uint64_t digest(const std::vector<T>& v) {
  std::uint64_t sum = 0;
  for (const T& x : v) sum += mix(bits(x));
  return sum;
}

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

// ------------------------------------------------------------- inputs

enum class pattern {
  shuffled,
  sorted,
  reverse,
  all_equal,
  organ_pipe,
  sawtooth,
  distinct16,
  swaps_1pct,
  push_front,
  push_middle,
  rotated,
  rotated_by_one,
  runs_1000,
};

struct pattern_info {
  pattern p;
  const char* name;
  bool random;  // drawn afresh for each input of the rotation
};
constexpr pattern_info patterns[] = {
    {pattern::shuffled, "shuffled", true},      {pattern::sorted, "sorted", false},
    {pattern::reverse, "reverse", false},       {pattern::all_equal, "all_equal", false},
    {pattern::organ_pipe, "organ_pipe", false}, {pattern::sawtooth, "sawtooth", false},
    {pattern::distinct16, "16_distinct", true}, {pattern::swaps_1pct, "sorted_1pct_swaps", true},
    {pattern::push_front, "push_front", false}, {pattern::push_middle, "push_middle", false},
    {pattern::rotated, "rotated_half", false},  {pattern::rotated_by_one, "rotated_by_one", false},
    {pattern::runs_1000, "runs_of_1000", true},
};

constexpr std::size_t sawtooth_teeth = 16;
constexpr std::size_t run_length = 1000;

// One input of n keys in pattern p; "shuffled" keys are uniform over all of T.
template <class T>
std::vector<T> make_input(pattern p, std::size_t n, std::uint64_t seed) {
  std::mt19937_64 g(seed);
  std::vector<T> v(n);
  const auto key = [](std::size_t i) { return static_cast<T>(i); };
  switch (p) {
    case pattern::shuffled:
      // Floating-point keys: the draw as a signed integer, so that half are
      // negative.
      for (T& x : v) {
        x = std::is_floating_point_v<T> ? static_cast<T>(static_cast<std::int64_t>(g()))
                                        : static_cast<T>(g());
      }
      break;
    case pattern::sorted:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(i);
      break;
    case pattern::reverse:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(n - i);
      break;
    case pattern::all_equal:
      std::fill(v.begin(), v.end(), key(7));
      break;
    case pattern::organ_pipe:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(std::min(i, n - i));
      break;
    case pattern::sawtooth: {
      const std::size_t tooth = std::max<std::size_t>(n / sawtooth_teeth, 1);
      for (std::size_t i = 0; i < n; ++i) v[i] = key(i % tooth);
      break;
    }
    case pattern::distinct16:
      for (T& x : v) x = static_cast<T>(g() % 16);
      break;
    case pattern::swaps_1pct:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(i);
      for (std::size_t k = 0; k < n / 100; ++k) std::swap(v[g() % n], v[g() % n]);
      break;
    case pattern::push_front:  // ascending, then the one key that belongs first
      for (std::size_t i = 0; i + 1 < n; ++i) v[i] = key(i + 1);
      v[n - 1] = key(0);
      break;
    case pattern::push_middle:  // ascending, then the one key that belongs halfway
      for (std::size_t i = 0; i + 1 < n; ++i) v[i] = key(i < n / 2 ? i : i + 1);
      v[n - 1] = key(n / 2);
      break;
    case pattern::rotated:
      for (std::size_t i = 0; i < n; ++i) v[i] = key((i + n / 2) % n);
      break;
    case pattern::rotated_by_one:  // the largest key, then the others ascending
      for (std::size_t i = 0; i < n; ++i) v[i] = key((i + n - 1) % n);
      break;
    case pattern::runs_1000:
      for (T& x : v) x = static_cast<T>(g());
      for (std::size_t i = 0; i < n; i += run_length) {
        std::sort(v.begin() + static_cast<std::ptrdiff_t>(i),
                  v.begin() + static_cast<std::ptrdiff_t>(std::min(i + run_length, n)));
      }
      break;
  }
  return v;
}

// The inputs a case rotates through: one for a fixed pattern, several for a
// random one.
template <class T>
std::vector<std::vector<T>> make_inputs(const pattern_info& p, std::size_t n) {
  const std::size_t count = p.random ? rotation(n * sizeof(T)) : 1;
  std::vector<std::vector<T>> inputs;
  for (std::size_t k = 0; k < count; ++k) inputs.push_back(make_input<T>(p.p, n, seed_of(k)));
  return inputs;
}

// ------------------------------------------------------------- sorts

template <class T>
using sort_fn = void (*)(T*, T*);

template <class T>
struct sorter {
  const char* name;
  sort_fn<T> run;
};

// Highway's vector quicksort; one Sorter serves every call, as it is meant to.
template <class T>
void vqsort(T* begin, T* end) {
  static const hwy::Sorter sorter;
  sorter(begin, static_cast<std::size_t>(end - begin), hwy::SortAscending());
}

template <class T>
constexpr sorter<T> comparison_sorts[] = {
    {"isort", [](T* b, T* e) { sa::isort(b, e); }},
    {"std_sort", [](T* b, T* e) { std::sort(b, e); }},
    {"pdqsort_branchless", [](T* b, T* e) { boost::sort::pdqsort_branchless(b, e); }},
};

// isort with a kernel set of our choosing: the scalar code that serves
// every other type and machine, and AVX2 on a machine that has more.
template <class T, class Kernels>
void isort_with(T* begin, T* end) {
  sa::detail::sort_with<Kernels>(begin, end);
}

// vqsort held to AVX2 and the instruction sets below it, for the comparison
// with isort's AVX2 kernels. Its dispatch reads the mask at each call, so it
// is set for the whole case, outside the timed calls.
struct vqsort_held_to_avx2 {
  vqsort_held_to_avx2() {
    hwy::SetSupportedTargetsForTest(hwy::SupportedTargets() & ~(HWY_AVX2 - 1));
  }
  vqsort_held_to_avx2(const vqsort_held_to_avx2&) = delete;
  vqsort_held_to_avx2& operator=(const vqsort_held_to_avx2&) = delete;
  ~vqsort_held_to_avx2() { hwy::SetSupportedTargetsForTest(0); }
};

template <class T>
constexpr sorter<T> key_sorts[] = {
    comparison_sorts<T>[0],
    comparison_sorts<T>[1],
    comparison_sorts<T>[2],
    { "vqsort", vqsort<T> },
    { "vqsort_avx2", vqsort<T> },  // run under vqsort_held_to_avx2
    { "isort_scalar", isort_with<T, sa::detail::scalar_kernels> },
    {"isort_avx2", isort_with<T, sa::detail::avx2_kernels>},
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

template <class T>
void bm_sort(benchmark::State& st, sort_fn<T> run, pattern_info p, std::size_t n) {
  sort_case(st, make_inputs<T>(p, n), run, std::less<>{});
}

template <class T>
void bm_sort_avx2(benchmark::State& st, sort_fn<T> run, pattern_info p, std::size_t n) {
  if (!sa::detail::avx2_kernels::supported()) {
    st.SkipWithError("this machine does not run AVX2");
    return;
  }
  const vqsort_held_to_avx2 held;
  sort_case(st, make_inputs<T>(p, n), run, std::less<>{});
}

// The comparison and projection forms, on the same shuffled int32 inputs as
// the default form.
template <class T>
void bm_sort_greater(benchmark::State& st, std::size_t n) {
  sort_case(
      st, make_inputs<T>(patterns[0], n), [](T* b, T* e) { sa::isort(b, e, std::greater<>{}); },
      std::greater<>{});
}

template <class T>
void bm_sort_key(benchmark::State& st, std::size_t n) {
  std::vector<std::vector<keyed>> inputs;
  for (const auto& in : make_inputs<T>(patterns[0], n)) {
    auto& out = inputs.emplace_back(in.size());
    std::transform(in.begin(), in.end(), out.begin(), [](T x) { return keyed{x}; });
  }
  sort_case(
      st, inputs, [](keyed* b, keyed* e) { sa::isort(b, e, {}, &keyed::key); },
      [](keyed a, keyed b) { return a.key < b.key; });
}

// ------------------------------------------------------------- forms

// The forms people write: a plain lambda, the same lambda noexcept, a
// lambda or a member projection on a 16-byte record, strings. Each form is
// run by isort and by its peers with the very same comparison.
struct record16 {
  std::int64_t id;
  std::int32_t key;
  float weight;
};

std::uint64_t bits(const record16& r) {
  return mix(bits(r.key)) ^ bits(r.id);
}

constexpr auto int_less_lambda = [](std::int32_t a, std::int32_t b) { return a < b; };
constexpr auto int_less_noexcept = [](std::int32_t a, std::int32_t b) noexcept { return a < b; };
constexpr auto record_less_lambda = [](const record16& a, const record16& b) {
  return a.key < b.key;
};
constexpr auto record_less_noexcept = [](const record16& a, const record16& b) noexcept {
  return a.key < b.key;
};

enum class form {
  int_lambda,
  int_lambda_noexcept,
  record_lambda,
  record_lambda_noexcept,
  record_projection,
  string_less
};

struct form_info {
  form f;
  const char* name;
  const char* label;  // as the user writes it
};
constexpr form_info forms[] = {
    {form::int_lambda, "int32_lambda", "int32, `[](int a, int b) { return a < b; }`"},
    {form::int_lambda_noexcept, "int32_lambda_noexcept", "int32, the same lambda `noexcept`"},
    {form::record_lambda, "record16_lambda", "16-byte record, a lambda on `key`"},
    {form::record_lambda_noexcept, "record16_lambda_noexcept",
     "16-byte record, the same lambda `noexcept`"},
    {form::record_projection, "record16_projection", "16-byte record, `isort(v, {}, &rec::key)`"},
    {form::string_less, "string", "`std::string`, 8-24 random letters"},
};

constexpr const char* form_sorts[] = {"isort", "std_sort", "pdqsort_branchless"};

// Runs sort number `which` of form_sorts on [b, e) with comparison `lt`.
template <class T, class Lt>
void run_form(int which, T* b, T* e, Lt lt) {
  if (which == 0) {
    sa::isort(b, e, lt);
  } else if (which == 1) {
    std::sort(b, e, lt);
  } else {
    boost::sort::pdqsort_branchless(b, e, lt);
  }
}

std::vector<std::vector<record16>> record_inputs(std::size_t n) {
  std::vector<std::vector<record16>> inputs;
  for (const auto& in : make_inputs<std::int32_t>(patterns[0], n)) {
    auto& out = inputs.emplace_back(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i] = {static_cast<std::int64_t>(i), in[i], 1.0F};
    }
  }
  return inputs;
}

std::vector<std::vector<std::string>> string_inputs(std::size_t n) {
  std::vector<std::vector<std::string>> inputs(rotation(n * 48));
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::mt19937_64 g(seed_of(k));
    inputs[k].resize(n);
    for (auto& s : inputs[k]) {
      s.resize(8 + g() % 17);
      for (char& c : s) c = static_cast<char>('a' + g() % 26);
    }
  }
  return inputs;
}

// A form's case: sort number `which` of form_sorts with `lt`, checked by lt.
template <class T, class Lt>
void form_case(benchmark::State& st, const std::vector<std::vector<T>>& inputs, int which, Lt lt) {
  sort_case(
      st, inputs, [which, lt](T* b, T* e) { run_form(which, b, e, lt); }, lt);
}

void bm_form(benchmark::State& st, form f, int which, std::size_t n) {
  switch (f) {
    case form::int_lambda:
      return form_case(st, make_inputs<std::int32_t>(patterns[0], n), which, int_less_lambda);
    case form::int_lambda_noexcept:
      return form_case(st, make_inputs<std::int32_t>(patterns[0], n), which, int_less_noexcept);
    case form::record_lambda:
      return form_case(st, record_inputs(n), which, record_less_lambda);
    case form::record_lambda_noexcept:
      return form_case(st, record_inputs(n), which, record_less_noexcept);
    case form::record_projection:
      // The peers take no projection: they get the equivalent lambda.
      return sort_case(
          st, record_inputs(n),
          [which](record16* b, record16* e) {
            if (which == 0) {
              sa::isort(b, e, {}, &record16::key);
            } else {
              run_form(which, b, e, record_less_lambda);
            }
          },
          record_less_lambda);
    case form::string_less:
      return form_case(st, string_inputs(n), which, std::less<>{});
  }
}

// ------------------------------------------------------------- adversary

// McIlroy's adversary ("A Killer Adversary for Quicksort", 1999): every value
// starts undecided ("gas", above every decided value) and is decided only
// when a comparison needs it, so that the sort's own choices build its worst
// input. When two undecided values meet, the left operand is decided; with
// McIlroy's own rule (decide the pivot candidate) a linear scan for an
// ascending range would decide every value in ascending order, and the sort
// would take the adversary's input for a sorted one at once.
class adversary {
 public:
  adversary(std::size_t n, std::int64_t cap)
      : value_(n, static_cast<std::int32_t>(n)), gas_(static_cast<std::int32_t>(n)), cap_(cap) {}

  bool less(std::int32_t x, std::int32_t y) noexcept {
    if (++comparisons_ == cap_) give_up();
    std::int32_t& a = value_[static_cast<std::size_t>(x)];
    const std::int32_t& b = value_[static_cast<std::size_t>(y)];
    if (a == gas_ && b == gas_) a = solid_++;
    return a < b;
  }

  // Decides what is still undecided, in the order given.
  template <class It>
  void settle(It begin, It end) {
    for (; begin != end; ++begin) {
      std::int32_t& a = value_[static_cast<std::size_t>(begin->index)];
      if (a == gas_) a = solid_++;
    }
  }

  bool stopped() const { return comparisons_ >= cap_; }
  std::int64_t comparisons() const { return comparisons_; }
  const std::vector<std::int32_t>& values() const { return value_; }

 private:
  // At the cap the sort has lost: every value still undecided is decided at
  // once, above all decided ones as every answer so far had it, and the sort
  // finishes on that fixed input instead of playing on to its quadratic end.
  void give_up() {
    for (std::int32_t& a : value_) {
      if (a == gas_) a = solid_++;
    }
  }

  std::vector<std::int32_t> value_;
  std::int32_t gas_;
  std::int32_t solid_ = 0;
  std::int64_t comparisons_ = 0;
  std::int64_t cap_;
};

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
  adv.settle(keys.begin(), keys.end());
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

// ------------------------------------------------------------- listings

using value = std::int32_t;
constexpr int per_line = 16;  // as the program lists

struct sink {
  std::ostream& stream;
  std::FILE* file;
};

using list_fn = void (*)(sink&, const value*, const value*);

void stream_loop(sink& out, const value* b, const value* e) {
  for (std::ptrdiff_t p = 0; b + p != e; ++p) {
    out.stream << b[p] << " \n"[(p + 1) % per_line == 0];
  }
  out.stream << '\n' << std::flush;
}

// The plain fast way: std::to_chars into a 64 KiB buffer, written by fwrite.
void to_chars_fwrite(sink& out, const value* b, const value* e) {
  constexpr std::size_t buffer_bytes = std::size_t{64} << 10;
  constexpr std::ptrdiff_t widest = 12;  // "-2147483648" and a separator
  std::array<char, buffer_bytes> buffer;
  char* const end = buffer.data() + buffer.size();
  char* p = buffer.data();
  for (std::ptrdiff_t i = 0; b + i != e; ++i) {
    p = std::to_chars(p, end, b[i]).ptr;
    *p++ = " \n"[(i + 1) % per_line == 0];
    if (end - p < widest) {
      std::fwrite(buffer.data(), 1, static_cast<std::size_t>(p - buffer.data()), out.file);
      p = buffer.data();
    }
  }
  *p++ = '\n';
  std::fwrite(buffer.data(), 1, static_cast<std::size_t>(p - buffer.data()), out.file);
  std::fflush(out.file);
}

struct lister {
  const char* name;
  list_fn run;
};
const lister listers[] = {
    {"displaying",
     [](sink& out, const value* b, const value* e) { sa::displaying(out.stream, b, e, per_line); }},
    {"cout_loop", stream_loop},
    {"to_chars_fwrite", to_chars_fwrite},
};

// What printf makes of v, in the listing's layout: the bytes every lister
// must write. Made once per size.
const std::string& expected_listing(const std::vector<value>& v) {
  static std::map<std::size_t, std::string> made;
  auto [it, fresh] = made.try_emplace(v.size());
  if (fresh) {
    std::string& s = it->second;
    char text[16];
    for (std::size_t i = 0; i < v.size(); ++i) {
      const int length =
          std::snprintf(text, sizeof text, "%d%c", v[i], " \n"[(i + 1) % per_line == 0]);
      s.append(text, static_cast<std::size_t>(length));
    }
    s += '\n';
  }
  return it->second;
}

// The listing's bytes, written through both of a sink's outputs.
std::optional<std::string> listed(list_fn run, const std::vector<value>& v) {
  std::ostringstream stream;
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return std::nullopt;
  sink out{stream, file};
  run(out, v.data(), v.data() + v.size());
  std::string text = stream.str();
  std::rewind(file);
  char chunk[1 << 12];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    text.append(chunk, got);
  std::fclose(file);
  return text;
}

void bm_list(benchmark::State& st, list_fn run, std::size_t n) {
  // What the program lists: 1 ... n in a random order.
  std::vector<std::vector<value>> inputs(rotation(n * sizeof(value)), std::vector<value>(n));
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::iota(inputs[k].begin(), inputs[k].end(), 1);
    std::shuffle(inputs[k].begin(), inputs[k].end(), std::mt19937_64(seed_of(k)));
  }
  if (listed(run, inputs[0]) != expected_listing(inputs[0])) {
    return fail(st, "listing differs from printf's");
  }
  sink out{std::cout, stdout};
  std::size_t k = 0;
  for (auto _ : st) {
    const auto& v = inputs[k];
    timed(st, [&] { run(out, v.data(), v.data() + v.size()); });
    k = k + 1 == inputs.size() ? 0 : k + 1;
  }
  if (!std::cout || std::ferror(stdout)) fail(st, "standard output failed");
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(n));
}

// ------------------------------------------------------------- shuffles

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

// ------------------------------------------------------------- tables

// Collects the fastest repetition of every case, and its counters, while
// printing as usual.
class collecting_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> best;  // name -> seconds per iteration
  std::map<std::string, double> per_n_log2_n;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
      const std::string name = r.run_name.function_name;
      const double t = r.real_accumulated_time / static_cast<double>(r.iterations);
      auto [it, fresh] = best.try_emplace(name, t);
      if (!fresh) it->second = std::min(it->second, t);
      if (const auto c = r.counters.find("per_n_log2_n"); c != r.counters.end()) {
        per_n_log2_n[name] = c->second.value;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

std::string power_of_ten(std::size_t n) {
  const auto e = static_cast<int>(std::lround(std::log10(static_cast<double>(n))));
  std::size_t p = 1;
  for (int i = 0; i < e; ++i) p *= 10;
  return p == n ? "10^" + std::to_string(e) : std::to_string(n);
}

std::string fixed(double x, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, x);
  return text;
}

// The compiler and the standard library this benchmark was built with.
std::string toolchain() {
  std::string s;
#if defined(__clang__)
  s = "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
      std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  s = "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
      std::to_string(__GNUC_PATCHLEVEL__);
#endif
#if defined(_LIBCPP_VERSION)
  s += " + libc++ " + std::to_string(_LIBCPP_VERSION / 10000) + "." +
       std::to_string(_LIBCPP_VERSION / 100 % 100) + "." + std::to_string(_LIBCPP_VERSION % 100);
#elif defined(_GLIBCXX_RELEASE)
  s += " + libstdc++ " + std::to_string(_GLIBCXX_RELEASE);
#endif
  return s;
}

// Markdown tables of ratios: one per group of targets, rows only for the
// cases that ran.
class tables {
 public:
  explicit tables(const collecting_reporter& r) : best_(r.best), counts_(r.per_n_log2_n) {}

  std::string text() const { return out_.str(); }

  // Starts a table; its heading is written with its first row, so that a
  // table none of whose cases ran is left out.
  void heading(const std::string& title) { heading_ = title; }

  // A line of its own, after the rows so far.
  void note(const std::string& line) { out_ << "\n" << line << "\n"; }

  // ours / peer at n, against an upper bound (none when bound is 0).
  void ratio(const std::string& ours_label, const std::string& ours, const std::string& peer_label,
             const std::string& peer, std::size_t n, double bound) {
    const auto a = time(ours, n);
    const auto b = time(peer, n);
    if (!a || !b) return;
    row(ours_label, peer_label, n, *a / *b, bound);
  }

  // ours / the faster of two peers at n.
  void ratio_to_faster(const std::string& ours_label, const std::string& ours,
                       const std::string& peer1_label, const std::string& peer1,
                       const std::string& peer2_label, const std::string& peer2, std::size_t n,
                       double bound) {
    const auto a = time(ours, n);
    const auto b1 = time(peer1, n);
    const auto b2 = time(peer2, n);
    if (!a || !b1 || !b2) return;
    const bool first = *b1 <= *b2;
    row(ours_label, "faster: " + (first ? peer1_label : peer2_label), n, *a / (first ? *b1 : *b2),
        bound);
  }

  // ours / peer at n, within a factor `bound` either way.
  void ratio_within(const std::string& ours_label, const std::string& ours,
                    const std::string& peer_label, const std::string& peer, std::size_t n,
                    double bound) {
    const auto a = time(ours, n);
    const auto b = time(peer, n);
    if (!a || !b) return;
    row(ours_label, peer_label, n, *a / *b, bound, 1 / bound);
  }

  void adversary_rows(const std::vector<std::pair<std::string, std::string>>& sorts,
                      const std::vector<std::size_t>& sizes, double bound, double growth) {
    if (counts_.empty()) return;
    out_ << "\n**McIlroy's adversary: comparisons / (n log2 n)**\n\n"
            "| sort | N | comparisons / (n log2 n) | bound | |\n| --- | --- | --- | --- | --- |\n";
    for (std::size_t i = 0; i < sorts.size(); ++i) {
      const auto& [label, name] = sorts[i];
      const bool ours = i == 0;  // the bound is ours alone; the peers are shown beside it
      std::optional<double> previous;
      for (const std::size_t n : sizes) {
        const auto c = counts_.find(name + "/" + std::to_string(n));
        if (c == counts_.end()) continue;
        const bool stopped = c->second >= comparison_cap;
        std::string figure =
            stopped ? "> " + fixed(comparison_cap, 0) + " (stopped)" : fixed(c->second, 2);
        std::string limit;
        std::string verdict;
        if (ours) {
          const bool grows = previous && c->second > *previous * growth;
          limit = "≤ " + fixed(bound, 0) +
                  (previous ? ", ≤ " + fixed(growth, 2) + "× the previous N" : "");
          verdict = c->second <= bound && !grows ? "met" : "MISSED";
        }
        previous = c->second;
        out_ << "| " << label << " | " << power_of_ten(n) << " | " << figure << " | " << limit
             << " | " << verdict << " |\n";
      }
    }
  }

 private:
  std::optional<double> time(const std::string& name, std::size_t n) const {
    const auto it = best_.find(name + "/" + std::to_string(n));
    if (it == best_.end()) return std::nullopt;
    return it->second;
  }

  void row(const std::string& ours, const std::string& peer, std::size_t n, double r, double bound,
           double floor = 0) {
    if (!heading_.empty()) {
      out_ << "\n"
           << "**" << heading_ << "**\n\n"
           << "| ours | peer | N | ratio | bound | |\n| --- | --- | --- | --- | --- | --- |\n";
      heading_.clear();
    }
    out_ << "| " << ours << " | " << peer << " | " << power_of_ten(n) << " | " << fixed(r, 3)
         << " | ";
    if (floor > 0) {
      out_ << fixed(floor, 2) << " – " << fixed(bound, 2) << " | "
           << (r <= bound && r >= floor ? "met" : "MISSED") << " |\n";
    } else if (bound > 0) {
      out_ << "≤ " << fixed(bound, 2) << " | " << (r <= bound ? "met" : "MISSED") << " |\n";
    } else {
      out_ << " | |\n";
    }
  }

  const std::map<std::string, double>& best_;
  const std::map<std::string, double>& counts_;
  std::ostringstream out_;
  std::string heading_;
};

// Nanoseconds per element of the shuffled sorts, every contender by size.
std::string scaling_table(const std::map<std::string, double>& best, const std::string& type,
                          const std::vector<std::size_t>& sizes) {
  std::vector<std::size_t> present;
  for (const std::size_t n : sizes) {
    if (best.contains("sort/isort/" + type + "/shuffled/" + std::to_string(n)))
      present.push_back(n);
  }
  if (present.empty()) return "";
  std::ostringstream out;
  out << "\n**ns per element, shuffled " << type << "**\n\n| sort |";
  for (const std::size_t n : present) out << " " << power_of_ten(n) << " |";
  out << "\n| --- |";
  for (std::size_t i = 0; i < present.size(); ++i) out << " --- |";
  out << "\n";
  for (const auto& s : key_sorts<std::int32_t>) {
    out << "| " << s.name << " |";
    for (const std::size_t n : present) {
      const auto it =
          best.find(std::string("sort/") + s.name + "/" + type + "/shuffled/" + std::to_string(n));
      out << " " << (it == best.end() ? "" : fixed(it->second / static_cast<double>(n) * 1e9, 2))
          << " |";
    }
    out << "\n";
  }
  return out.str();
}

// Bounds of the targets.
constexpr double isort_to_std_sort = 0.5;
constexpr double isort_to_pdqsort = 0.9;
constexpr double pattern_to_faster = 1.0;
constexpr double adversary_bound = 10;
constexpr double adversary_growth = 1.1;  // the figure may not grow faster with n than this
constexpr double replay_to_std_sort = 3.0;
constexpr double form_to_default = 1.05;  // within noise
constexpr double form_to_pdqsort = 0.9;
constexpr double form_to_form = 1.05;  // either way
constexpr double isort_to_vqsort = 1.8;
constexpr double float_to_vqsort = 2.0;
constexpr double avx2_to_vqsort_avx2 = 1.6;
constexpr double isort_to_pdqsort_vector = 0.5;
constexpr double vector_to_scalar = 1.0;
constexpr double listing_to_to_chars = 0.75;
constexpr double listing_to_stream_loop = 0.15;
constexpr double shuffle_to_plain_loop = 0.35;

const std::vector<std::size_t> adversary_sizes{10'000, 100'000, 1'000'000};
const std::vector<std::size_t> replay_sizes{100'000, 1'000'000};
const std::vector<std::size_t> form_sizes{10'000, 1'000'000};
const std::vector<std::size_t> all_form_sizes{1'000, 10'000, 1'000'000};
const std::vector<std::size_t> key_type_sizes{100'000, 1'000'000, 10'000'000};
constexpr std::size_t pattern_size = 1'000'000;

std::string make_tables(const collecting_reporter& r, const std::vector<std::size_t>& sizes) {
  tables t(r);
  const std::string std_sort = "`std::sort`";
  const std::string pdq = "`pdqsort_branchless`";
  t.heading("Sort, shuffled int32");
  for (const std::size_t n :
       {std::size_t{10'000}, std::size_t{1'000'000}, std::size_t{10'000'000}}) {
    t.ratio("`isort`", "sort/isort/int32/shuffled", std_sort, "sort/std_sort/int32/shuffled", n,
            isort_to_std_sort);
    t.ratio("`isort`", "sort/isort/int32/shuffled", pdq, "sort/pdqsort_branchless/int32/shuffled",
            n, isort_to_pdqsort);
  }
  for (const char* type : {"int32", "int64"}) {
    t.heading(std::string("Sort, ") + type +
              " patterns, against the faster of `std::sort` and `pdqsort_branchless`");
    for (const auto& p : patterns) {
      // The int64 shuffled case is registered with the key types, at their sizes.
      const std::string s = std::string("/") + type + "/" + p.name;
      t.ratio_to_faster(std::string("`isort`, ") + p.name, "sort/isort" + s, std_sort,
                        "sort/std_sort" + s, pdq, "sort/pdqsort_branchless" + s, pattern_size,
                        pattern_to_faster);
    }
  }
  t.heading(
      "Sort, the forms people write, shuffled, against `pdqsort_branchless` and `std::sort` given "
      "the same comparison");
  for (const auto& f : forms) {
    const std::string base = std::string("form/") + f.name + "/";
    for (const std::size_t n : all_form_sizes) {
      t.ratio(f.label, base + "isort", pdq, base + "pdqsort_branchless", n, form_to_pdqsort);
      t.ratio(f.label, base + "isort", std_sort, base + "std_sort", n, 0);
    }
  }
  t.heading("Sort, forms that should cost the same: `isort` against `isort`");
  for (const std::size_t n : all_form_sizes) {
    t.ratio_within("int32, plain lambda", "form/int32_lambda/isort", "the `noexcept` lambda",
                   "form/int32_lambda_noexcept/isort", n, form_to_form);
    t.ratio_within("16-byte record, plain lambda", "form/record16_lambda/isort",
                   "the `noexcept` lambda", "form/record16_lambda_noexcept/isort", n, form_to_form);
    t.ratio_within("16-byte record, `&rec::key`", "form/record16_projection/isort",
                   "the plain lambda", "form/record16_lambda/isort", n, form_to_form);
  }
  t.heading("Sort, int32 patterns: the best kernels against the scalar kernels");
  for (const auto& p : patterns) {
    const std::string s = std::string("/int32/") + p.name;
    t.ratio(std::string("`isort`, ") + p.name, "sort/isort" + s, "`isort`, scalar kernels",
            "sort/isort_scalar" + s, pattern_size, vector_to_scalar);
  }
  t.adversary_rows({{"`isort`", "adversary/isort"},
                    {std_sort, "adversary/std_sort"},
                    {pdq, "adversary/pdqsort_branchless"}},
                   adversary_sizes, adversary_bound, adversary_growth);
  t.heading("Sort, the input the adversary forced on `isort`, replayed as plain int");
  for (const std::size_t n : replay_sizes) {
    t.ratio("`isort`", "replay/isort", std_sort, "replay/std_sort", n, replay_to_std_sort);
  }
  if (std::any_of(r.per_n_log2_n.begin(), r.per_n_log2_n.end(), [](const auto& c) {
        return c.first.starts_with("adversary/isort/") && c.second >= comparison_cap;
      })) {
    t.note("Where `isort` reached the comparison cap, there is no forced input to replay.");
  }
  t.heading("Sort, comparison and projection forms against the default form, shuffled int32");
  for (const std::size_t n : form_sizes) {
    t.ratio("`isort(b, e, std::greater<>{})`", "sort/isort_greater/int32/shuffled", "`isort(b, e)`",
            "sort/isort/int32/shuffled", n, form_to_default);
    t.ratio("`isort(b, e, {}, &keyed::key)`", "sort/isort_key/int32/shuffled", "`isort(b, e)`",
            "sort/isort/int32/shuffled", n, form_to_default);
    // A projection takes the scalar path: against the default form there.
    t.ratio("`isort(b, e, {}, &keyed::key)`", "sort/isort_key/int32/shuffled",
            "`isort(b, e)`, scalar kernels", "sort/isort_scalar/int32/shuffled", n,
            form_to_default);
  }
  t.heading(
      "Sort, shuffled keys: `isort` as it dispatches against Highway's vqsort as it dispatches");
  for (const char* type : {"int32", "uint32", "int64", "uint64", "float", "double"}) {
    const std::string s = std::string("/") + type + "/shuffled";
    const bool real = std::string(type) == "float" || std::string(type) == "double";
    for (const std::size_t n : key_type_sizes) {
      t.ratio(std::string("`isort`, ") + type, "sort/isort" + s, "vqsort", "sort/vqsort" + s, n,
              real ? float_to_vqsort : isort_to_vqsort);
    }
  }
  t.heading("Sort, shuffled keys: `isort` against `pdqsort_branchless`");
  for (const char* type : {"int32", "uint32", "int64", "uint64", "float", "double"}) {
    const std::string s = std::string("/") + type + "/shuffled";
    for (const std::size_t n : key_type_sizes) {
      t.ratio(std::string("`isort`, ") + type, "sort/isort" + s, pdq, "sort/pdqsort_branchless" + s,
              n, isort_to_pdqsort_vector);
    }
  }
  t.heading("Sort, shuffled keys: `isort`'s AVX2 kernels against vqsort held to AVX2");
  for (const char* type : {"int32", "uint32", "int64", "uint64", "float", "double"}) {
    const std::string s = std::string("/") + type + "/shuffled";
    const bool target = std::string(type) == "int32";
    for (const std::size_t n : key_type_sizes) {
      t.ratio(std::string("`isort`, AVX2, ") + type, "sort/isort_avx2" + s, "vqsort, AVX2",
              "sort/vqsort_avx2" + s, n, target ? avx2_to_vqsort_avx2 : 0);
    }
  }
  t.heading("Listing to /dev/null through `std::cout`");
  for (const std::size_t n : sizes) {
    const bool target = n >= 1'000'000;
    t.ratio("`displaying`", "list/displaying", "`std::to_chars` + `fwrite`, 64 KiB buffer",
            "list/to_chars_fwrite", n, target ? listing_to_to_chars : 0);
    t.ratio("`displaying`", "list/displaying", "`std::cout << v << sep` loop", "list/cout_loop", n,
            target ? listing_to_stream_loop : 0);
  }
  t.heading(
      "Shuffle, int32: `shuffling` on the process's engine against the plain loop (`std::mt19937`, "
      "a fresh `std::uniform_int_distribution` a step)");
  for (const std::size_t n : sizes) {
    t.ratio("`shuffling`", "shuffle/shuffling", "plain loop", "shuffle/plain_loop", n,
            n == 10'000'000 ? shuffle_to_plain_loop : 0);
  }
  // Where the shuffle's time goes, against the same loop.
  for (const std::size_t n : key_type_sizes) {
    t.ratio("the process's engine alone, n - 1 calls", "shuffle/engine_only", "plain loop",
            "shuffle/plain_loop", n, 0);
    t.ratio("the swaps alone, targets drawn beforehand", "shuffle/swaps_only", "plain loop",
            "shuffle/plain_loop", n, 0);
  }
  std::string text = "Build: " + toolchain() + "\n" + t.text();
  text += scaling_table(r.best, "int32", sizes);
  text += scaling_table(r.best, "int64", key_type_sizes);
  for (const char* type : {"uint32", "uint64", "float", "double"}) {
    text += scaling_table(r.best, type, key_type_sizes);
  }
  return text;
}

// ------------------------------------------------------------- registration

benchmark::internal::Benchmark* timed_case(benchmark::internal::Benchmark* b) {
  return b->UseManualTime()->Unit(benchmark::kMicrosecond);
}

template <class T>
void register_key_sorts(const char* type, const std::vector<std::size_t>& sizes) {
  for (const auto& s : key_sorts<T>) {
    for (const std::size_t n : sizes) {
      const std::string name =
          std::string("sort/") + s.name + "/" + type + "/shuffled/" + std::to_string(n);
      const bool held = std::string(s.name).ends_with("avx2");
      timed_case(benchmark::RegisterBenchmark(name.c_str(), held ? bm_sort_avx2<T> : bm_sort<T>,
                                              s.run, patterns[0], n));
    }
  }
}

void register_sorts(const std::vector<std::size_t>& sizes) {
  register_key_sorts<std::int32_t>("int32", sizes);
  for (const auto& s : key_sorts<std::int32_t>) {
    for (const auto& p : patterns) {
      if (p.p == pattern::shuffled || std::string(s.name).starts_with("vqsort") ||
          std::string(s.name) == "isort_avx2") {
        continue;
      }
      const std::string name =
          std::string("sort/") + s.name + "/int32/" + p.name + "/" + std::to_string(pattern_size);
      timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_sort<std::int32_t>, s.run, p,
                                              pattern_size));
    }
  }
  register_key_sorts<std::int64_t>("int64", key_type_sizes);
  for (const auto& s : comparison_sorts<std::int64_t>) {
    for (const auto& p : patterns) {
      if (p.p == pattern::shuffled) continue;
      const std::string name =
          std::string("sort/") + s.name + "/int64/" + p.name + "/" + std::to_string(pattern_size);
      timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_sort<std::int64_t>, s.run, p,
                                              pattern_size));
    }
  }
  for (const auto& f : forms) {
    for (int which = 0; which < 3; ++which) {
      for (const std::size_t n : all_form_sizes) {
        const std::string name =
            std::string("form/") + f.name + "/" + form_sorts[which] + "/" + std::to_string(n);
        timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_form, f.f, which, n));
      }
    }
  }
  register_key_sorts<std::uint32_t>("uint32", key_type_sizes);
  register_key_sorts<std::uint64_t>("uint64", key_type_sizes);
  register_key_sorts<float>("float", key_type_sizes);
  register_key_sorts<double>("double", key_type_sizes);
  for (const std::size_t n : form_sizes) {
    const std::string greater = "sort/isort_greater/int32/shuffled/" + std::to_string(n);
    const std::string key = "sort/isort_key/int32/shuffled/" + std::to_string(n);
    timed_case(benchmark::RegisterBenchmark(greater.c_str(), bm_sort_greater<std::int32_t>, n));
    timed_case(benchmark::RegisterBenchmark(key.c_str(), bm_sort_key<std::int32_t>, n));
  }
  for (const auto& s : comparison_sorts<gas_key>) {
    for (const std::size_t n : adversary_sizes) {
      const std::string name = std::string("adversary/") + s.name + "/" + std::to_string(n);
      timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_adversary, s, n))
          ->Iterations(1)
          ->Repetitions(1);
    }
  }
  for (const auto& s : comparison_sorts<std::int32_t>) {
    if (std::string(s.name) == "pdqsort_branchless") continue;
    for (const std::size_t n : replay_sizes) {
      const std::string name = std::string("replay/") + s.name + "/" + std::to_string(n);
      timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_replay, s.run, n));
    }
  }
}

void register_listings_and_shuffles(const std::vector<std::size_t>& sizes) {
  for (const auto& l : listers) {
    for (const std::size_t n : sizes) {
      if (n > 10'000'000) continue;
      const std::string name = std::string("list/") + l.name + "/" + std::to_string(n);
      timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_list, l.run, n));
    }
  }
  for (const auto& s : shufflers) {
    for (const std::size_t n : sizes) {
      if (n > 10'000'000) continue;
      const std::string name = std::string("shuffle/") + s.name + "/" + std::to_string(n);
      timed_case(benchmark::RegisterBenchmark(name.c_str(), bm_shuffle, s.run, n));
    }
  }
  for (const std::size_t n : key_type_sizes) {
    const std::string engine_name = "shuffle/engine_only/" + std::to_string(n);
    const std::string swaps_name = "shuffle/swaps_only/" + std::to_string(n);
    timed_case(benchmark::RegisterBenchmark(engine_name.c_str(), bm_engine_only, n));
    timed_case(benchmark::RegisterBenchmark(swaps_name.c_str(), bm_swaps_only, n));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool huge = false;
  std::string tables_file;
  std::erase_if(args, [&](char* a) {
    const std::string s(a);
    if (s == "--huge") {
      huge = true;
      return true;
    }
    if (s.starts_with("--tables=")) {
      tables_file = s.substr(9);
      return true;
    }
    return false;
  });
  // Repetitions in random order unless told otherwise: the machine's noise
  // then falls on every contender alike, and the fastest repetition counts.
  std::string reps = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool has_reps = false;
  for (char* a : args) has_reps = has_reps || std::string(a).starts_with("--benchmark_repetitions");
  if (!has_reps) args.insert(args.begin() + 1, {reps.data(), interleave.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  std::vector<std::size_t> sizes{1'000, 10'000, 100'000, 1'000'000, 10'000'000};
  std::vector<std::size_t> sort_sizes = sizes;
  if (huge) sort_sizes.push_back(100'000'000);
  register_sorts(sort_sizes);
  register_listings_and_shuffles(sizes);

  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    std::perror("/dev/null");
    return 1;
  }
  // Standard output gets the buffer the program gives it, for every
  // listing contender alike.
  static char output_buffer[std::size_t{64} * 1024];
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  collecting_reporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const std::string text = make_tables(reporter, sort_sizes);
  std::fputs(text.c_str(), stderr);
  if (!tables_file.empty() && !(std::ofstream(tables_file) << text)) {
    std::perror(tables_file.c_str());
    return 1;
  }
  benchmark::Shutdown();
  if (failed) std::fputs("\nA result check failed.\n", stderr);
  return failed ? 1 : 0;
}
