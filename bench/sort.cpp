// SPDX-License-Identifier: BSL-1.0
// The sorts against their peers: shuffled keys of every type, int32 and
// int64 in every pattern, each kernel set, the comparison and projection
// forms.
#include <hwy/contrib/sort/vqsort.h>
#include <hwy/targets.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "bench.hpp"

namespace bench {
namespace {

// The patterns the int32 and int64 sorts meet, by the names their cases
// carry.
struct pattern_case {
  pattern p;
  const char* name;
};
constexpr pattern_case patterns[] = {
    {pattern::shuffled, "shuffled"},
    {pattern::ascending, "sorted"},
    {pattern::descending, "reverse"},
    {pattern::equal, "all_equal"},
    {pattern::organ_pipe, "organ_pipe"},
    {pattern::sixteen_teeth, "sawtooth"},
    {pattern::sixteen_distinct, "16_distinct"},
    {pattern::swaps_1pct, "sorted_1pct_swaps"},
    {pattern::push_front, "push_front"},
    {pattern::push_middle, "push_middle"},
    {pattern::rotated_by_half, "rotated_half"},
    {pattern::rotated_by_one, "rotated_by_one"},
    {pattern::runs_of_1000, "runs_of_1000"},
    {pattern::local_shuffle, "stretches_of_16_shuffled"},
    {pattern::noisy, "noisy"},
    {pattern::near_swaps, "near_1pct_swaps"},
    {pattern::random_tail, "random_1pct_tail"},
    {pattern::random_head, "random_1pct_head"},
    {pattern::stretch_shuffled, "1pct_stretch_shuffled"},
    {pattern::random_replaced, "random_1pct_replaced"},
    {pattern::swaps_5pct, "sorted_5pct_swaps"},
    {pattern::swaps_10pct, "sorted_10pct_swaps"},
    {pattern::rotated_by_third, "rotated_third"},
};

// Data that is nearly sorted already, sorted under a lambda as well as `<`.
constexpr pattern nearly_sorted[] = {
    pattern::swaps_1pct,      pattern::push_front,       pattern::push_middle,
    pattern::rotated_by_half, pattern::rotated_by_one,   pattern::local_shuffle,
    pattern::noisy,           pattern::near_swaps,       pattern::random_tail,
    pattern::random_head,     pattern::stretch_shuffled, pattern::random_replaced,
    pattern::swaps_5pct,      pattern::swaps_10pct,      pattern::rotated_by_third,
};

const char* case_name_of(pattern p) {
  for (const auto& c : patterns) {
    if (c.p == p) return c.name;
  }
  return "";
}

constexpr std::size_t pattern_size = 1'000'000;
const std::vector<std::size_t> form_sizes{10'000, 1'000'000};

// A value with a key member, sorted through a projection onto the key.
struct keyed {
  std::int32_t key;
};

std::uint64_t bits(keyed x) {
  return bench::bits(x.key);
}

// Highway's vector quicksort; one Sorter serves every call, as it is meant to.
template <class T>
void vqsort(T* begin, T* end) {
  static const hwy::Sorter sorter;
  sorter(begin, static_cast<std::size_t>(end - begin), hwy::SortAscending());
}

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

template <class T>
void bm_sort(benchmark::State& st, sort_fn<T> run, pattern p, std::size_t n) {
  sort_case(st, make_inputs<T>(p, n), run, std::less<>{});
}

template <class T>
void bm_sort_avx2(benchmark::State& st, sort_fn<T> run, pattern p, std::size_t n) {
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
      st, make_inputs<T>(pattern::shuffled, n),
      [](T* b, T* e) { sa::isort(b, e, std::greater<>{}); }, std::greater<>{});
}

template <class T>
void bm_sort_key(benchmark::State& st, std::size_t n) {
  std::vector<std::vector<keyed>> inputs;
  for (const auto& in : make_inputs<T>(pattern::shuffled, n)) {
    auto& out = inputs.emplace_back(in.size());
    std::transform(in.begin(), in.end(), out.begin(), [](T x) { return keyed{x}; });
  }
  sort_case(
      st, inputs, [](keyed* b, keyed* e) { sa::isort(b, e, {}, &keyed::key); },
      [](keyed a, keyed b) { return a.key < b.key; });
}

// The sorts under a plain lambda, which no sort can see through: the
// scalar path.
template <class T>
constexpr sorter<T> lambda_sorts[] = {
    {"isort_lambda", [](T* b, T* e) { sa::isort(b, e, [](T x, T y) { return x < y; }); }},
    {"std_sort_lambda", [](T* b, T* e) { std::sort(b, e, [](T x, T y) { return x < y; }); }},
    {"pdqsort_branchless_lambda",
     [](T* b, T* e) { boost::sort::pdqsort_branchless(b, e, [](T x, T y) { return x < y; }); }},
};

template <class T>
void register_nearly_sorted_lambda(const char* type) {
  for (const auto& s : lambda_sorts<T>) {
    for (const pattern p : nearly_sorted) {
      const std::string name = std::string("sort/") + s.name + "/" + type + "/" + case_name_of(p) +
                               "/" + std::to_string(pattern_size);
      timed_case(name, bm_sort<T>, s.run, p, pattern_size);
    }
  }
}

template <class T>
void register_key_sorts(const char* type, const std::vector<std::size_t>& sizes) {
  for (const auto& s : key_sorts<T>) {
    for (const std::size_t n : sizes) {
      const std::string name =
          std::string("sort/") + s.name + "/" + type + "/shuffled/" + std::to_string(n);
      const bool held = std::string(s.name).ends_with("avx2");
      timed_case(name, held ? bm_sort_avx2<T> : bm_sort<T>, s.run, pattern::shuffled, n);
    }
  }
}

}  // namespace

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
      timed_case(name, bm_sort<std::int32_t>, s.run, p.p, pattern_size);
    }
  }
  register_key_sorts<std::int64_t>("int64", key_type_sizes);
  for (const auto& s : comparison_sorts<std::int64_t>) {
    for (const auto& p : patterns) {
      if (p.p == pattern::shuffled) continue;
      const std::string name =
          std::string("sort/") + s.name + "/int64/" + p.name + "/" + std::to_string(pattern_size);
      timed_case(name, bm_sort<std::int64_t>, s.run, p.p, pattern_size);
    }
  }
  register_nearly_sorted_lambda<std::int32_t>("int32");
  register_nearly_sorted_lambda<std::int64_t>("int64");
  register_key_sorts<std::uint32_t>("uint32", key_type_sizes);
  register_key_sorts<std::uint64_t>("uint64", key_type_sizes);
  register_key_sorts<float>("float", key_type_sizes);
  register_key_sorts<double>("double", key_type_sizes);
  for (const std::size_t n : form_sizes) {
    const std::string greater = "sort/isort_greater/int32/shuffled/" + std::to_string(n);
    const std::string key = "sort/isort_key/int32/shuffled/" + std::to_string(n);
    timed_case(greater, bm_sort_greater<std::int32_t>, n);
    timed_case(key, bm_sort_key<std::int32_t>, n);
  }
}

}  // namespace bench
