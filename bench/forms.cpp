// SPDX-License-Identifier: BSL-1.0
// The forms people write, each sorted by isort and by its peers with the
// very same comparison.
#include <hwy/base.h>
#include <hwy/contrib/sort/vqsort.h>
#include <hwy/targets.h>
#include <boost/sort/spreadsort/string_sort.hpp>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "bench.hpp"

namespace bench {
namespace {

const std::vector<std::size_t> all_form_sizes{1'000, 10'000, 1'000'000};

// The forms people write: a plain lambda, the same lambda noexcept, a
// lambda or a member projection on a 16-byte record, a member projection
// on records of 8 and 32 bytes, pairs of integers
// under their own `<`, strings and views of them under theirs and under a
// lambda. Each form is run by isort and by its peers with the very same
// comparison; strings also by Boost's radix sort for strings.
struct record16 {
  std::int64_t id;
  std::int32_t key;
  float weight;
};

struct record8 {
  std::int32_t key;
  std::int32_t id;
};
struct record32 {
  std::int64_t id;
  double x;
  double y;
  std::int32_t key;
  float weight;
};

// Highway's K64V64 layout, a 64-bit key above a 64-bit value: the one
// record that a vector sort peer sorts.
struct alignas(16) record_k64v64 {
  std::uint64_t id;
  std::uint64_t key;
};
static_assert(sizeof(record_k64v64) == sizeof(hwy::K64V64) &&
              offsetof(record_k64v64, key) == offsetof(hwy::K64V64, key));

std::uint64_t bits(const record_k64v64& r) {
  return mix(r.key) ^ r.id;
}
std::uint64_t bits(const record8& r) {
  return mix(bench::bits(r.key)) ^ bench::bits(r.id);
}
std::uint64_t bits(const record16& r) {
  return mix(bench::bits(r.key)) ^ bench::bits(r.id);
}
std::uint64_t bits(const record32& r) {
  return mix(bench::bits(r.key)) ^ bench::bits(r.id);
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
  record8_projection,
  record32_projection,
  record_k64v64_projection,
  int_pair,
  int_tuple,
  string_less,
  string_prefix,
  string_view_less,
  string_lambda
};

// The forms by the names their cases carry; render.py labels them as the
// user writes them.
struct form_info {
  form f;
  const char* name;
};
constexpr form_info forms[] = {
    {form::int_lambda, "int32_lambda"},
    {form::int_lambda_noexcept, "int32_lambda_noexcept"},
    {form::record_lambda, "record16_lambda"},
    {form::record_lambda_noexcept, "record16_lambda_noexcept"},
    {form::record_projection, "record16_projection"},
    {form::record8_projection, "record8_projection"},
    {form::record32_projection, "record32_projection"},
    {form::record_k64v64_projection, "k64v64_projection"},
    {form::int_pair, "pair_int32"},
    {form::int_tuple, "tuple_int32"},
    {form::string_less, "string"},
    {form::string_prefix, "string_prefix"},
    {form::string_view_less, "string_view"},
    {form::string_lambda, "string_lambda"},
};

// The last three run only where they take the form: Boost's radix sort for
// strings, std::string under its own `<`; Highway's vqsort, as it
// dispatches and held to AVX2, records of its K64V64 layout by their key.
constexpr const char* form_sorts[] = {"isort",      "std_sort", "pdqsort_branchless",
                                      "spreadsort", "vqsort",   "vqsort_avx2"};
constexpr bool radix_sorts(form f) {
  return f == form::string_less || f == form::string_prefix;
}
constexpr bool vector_sorts(form f) {
  return f == form::record_k64v64_projection;
}
constexpr auto string_less_lambda = [](const std::string& a, const std::string& b) {
  return a < b;
};

// Runs sort number `which` of form_sorts on [b, e) with comparison `lt`.
template <class T, class Lt>
void run_form(int which, T* b, T* e, Lt lt) {
  if (which == 0) {
    sa::isort(b, e, lt);
  } else if (which == 1) {
    std::sort(b, e, lt);
  } else if (which == 2) {
    boost::sort::pdqsort_branchless(b, e, lt);
  } else if constexpr (std::is_same_v<T, std::string>) {
    boost::sort::spreadsort::string_sort(b, e);
  }
}

template <class R = record16>
std::vector<std::vector<R>> record_inputs(std::size_t n) {
  std::vector<std::vector<R>> inputs;
  for (const auto& in : make_inputs<std::int32_t>(pattern::shuffled, n)) {
    auto& out = inputs.emplace_back(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      out[i].id = static_cast<decltype(R::id)>(i);
      out[i].key = in[i];
    }
  }
  return inputs;
}

// Records by `&R::key`; the peers take no projection and get the
// equivalent lambda.
template <class R>
void record_projection_case(benchmark::State& st, int which, std::size_t n) {
  constexpr auto by_key = [](const R& a, const R& b) { return a.key < b.key; };
  sort_case(
      st, record_inputs<R>(n),
      [which, by_key](R* b, R* e) {
        if (which == 0) {
          sa::isort(b, e, {}, &R::key);
        } else {
          run_form(which, b, e, by_key);
        }
      },
      by_key);
}

// Records of the K64V64 layout, their keys spread over 64 bits; vqsort
// sorts them as its own K64V64, by the key alone, as isort by `&R::key`.
std::vector<std::vector<record_k64v64>> k64v64_inputs(std::size_t n) {
  std::vector<std::vector<record_k64v64>> inputs;
  for (const auto& in : make_inputs<std::int32_t>(pattern::shuffled, n)) {
    auto& out = inputs.emplace_back(in.size());
    for (std::size_t i = 0; i < in.size(); ++i)
      out[i] = {.id = i, .key = mix(static_cast<std::uint32_t>(in[i]))};
  }
  return inputs;
}

void k64v64_case(benchmark::State& st, int which, std::size_t n) {
  using R = record_k64v64;
  constexpr auto by_key = [](const R& a, const R& b) { return a.key < b.key; };
  // Highway's dispatch reads the mask at each call: it is set for the
  // whole case, outside the timed calls.
  const bool held = which == 5;
  if (held) hwy::SetSupportedTargetsForTest(hwy::SupportedTargets() & ~(HWY_AVX2 - 1));
  sort_case(
      st, k64v64_inputs(n),
      [which, by_key](R* b, R* e) {
        static const hwy::Sorter sorter;
        if (which == 0) {
          sa::isort(b, e, {}, &R::key);
        } else if (which >= 4) {
          sorter(reinterpret_cast<hwy::K64V64*>(b), static_cast<std::size_t>(e - b),
                 hwy::SortAscending());
        } else {
          run_form(which, b, e, by_key);
        }
      },
      by_key);
  if (held) hwy::SetSupportedTargetsForTest(0);
}

// Pairs (or tuples) whose first member takes a thousand values, so that the
// second decides among the many that share one.
template <class P = std::pair<std::int32_t, std::int32_t>>
std::vector<std::vector<P>> pair_inputs(std::size_t n) {
  std::vector<std::vector<P>> inputs;
  for (const auto& in : make_inputs<std::int32_t>(pattern::shuffled, n)) {
    auto& out = inputs.emplace_back(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
      const auto u = static_cast<std::uint32_t>(in[i]);
      out[i] = {static_cast<std::int32_t>(u % 1000), static_cast<std::int32_t>(mix(u))};
    }
  }
  return inputs;
}

// Strings of random letters after a prefix they all share: 8 to 24 letters
// alone, or 4 to 20 after a path of 24 bytes.
std::vector<std::vector<std::string>> string_inputs(std::size_t n, std::string_view prefix = {}) {
  std::vector<std::vector<std::string>> inputs(rotation(n * 48));
  const std::size_t shortest = prefix.empty() ? 8 : 4;
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::mt19937_64 g(seed_of(k));
    inputs[k].resize(n);
    for (auto& s : inputs[k]) {
      s = prefix;
      s.resize(prefix.size() + shortest + g() % 17);
      for (std::size_t i = prefix.size(); i < s.size(); ++i) {
        s[i] = static_cast<char>('a' + g() % 26);
      }
    }
  }
  return inputs;
}

// Views of such strings, which `texts` holds.
std::vector<std::vector<std::string_view>> views_of(
    const std::vector<std::vector<std::string>>& texts) {
  std::vector<std::vector<std::string_view>> views;
  for (const auto& t : texts) views.emplace_back(t.begin(), t.end());
  return views;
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
      return form_case(st, make_inputs<std::int32_t>(pattern::shuffled, n), which, int_less_lambda);
    case form::int_lambda_noexcept:
      return form_case(st, make_inputs<std::int32_t>(pattern::shuffled, n), which,
                       int_less_noexcept);
    case form::record_lambda:
      return form_case(st, record_inputs(n), which, record_less_lambda);
    case form::record_lambda_noexcept:
      return form_case(st, record_inputs(n), which, record_less_noexcept);
    case form::record_projection:
      return record_projection_case<record16>(st, which, n);
    case form::record8_projection:
      return record_projection_case<record8>(st, which, n);
    case form::record32_projection:
      return record_projection_case<record32>(st, which, n);
    case form::record_k64v64_projection:
      return k64v64_case(st, which, n);
    case form::int_pair:
      return form_case(st, pair_inputs(n), which, std::less<>{});
    case form::int_tuple:
      return form_case(st, pair_inputs<std::tuple<std::int32_t, std::int32_t>>(n), which,
                       std::less<>{});
    case form::string_less:
      return form_case(st, string_inputs(n), which, std::less<>{});
    case form::string_prefix:
      return form_case(st, string_inputs(n, "/home/user/projects/src/"), which, std::less<>{});
    case form::string_view_less: {
      const auto texts = string_inputs(n);
      return form_case(st, views_of(texts), which, std::less<>{});
    }
    case form::string_lambda:
      return form_case(st, string_inputs(n), which, string_less_lambda);
  }
}

}  // namespace

void register_forms() {
  for (const auto& f : forms) {
    for (int which = 0; which < 6; ++which) {
      if ((which == 3 && !radix_sorts(f.f)) || (which >= 4 && !vector_sorts(f.f))) continue;
      for (const std::size_t n : all_form_sizes) {
        const std::string name =
            std::string("form/") + f.name + "/" + form_sorts[which] + "/" + std::to_string(n);
        timed_case(name, bm_form, f.f, which, n);
      }
    }
  }
}

}  // namespace bench
