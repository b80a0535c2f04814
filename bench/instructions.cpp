// SPDX-License-Identifier: BSL-1.0
// instructions SORT TYPE N: sorts N shuffled keys once, for instructions.sh,
// which counts the instructions a run executes under emulation. SORT `none`
// does all but the sort, so that its count, taken off another's, leaves the
// sort's own. Exits 1 when the result is not sorted.
//
//   SORT: none, isort, scalar (isort's scalar kernels), std, vqsort
//   TYPE: int32, int64, float
#include <hwy/contrib/sort/vqsort.h>
#include <hwy/targets.h>

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"

namespace {

template <class T>
T key(std::uint64_t bits) {
  if constexpr (std::same_as<T, float>) {
    return static_cast<float>(static_cast<std::int32_t>(bits));  // no NaN, which std::sort forbids
  } else {
    return static_cast<T>(bits);
  }
}

// Unsigned sums wrap, and so do not depend on the order of the terms.
template <class T>
std::uint64_t bits(T x) {
  if constexpr (std::same_as<T, float>) {
    return std::bit_cast<std::uint32_t>(x);
  } else {
    return static_cast<std::uint64_t>(x);
  }
}

template <class T>
int run(const std::string& sort, std::size_t n) {
  std::mt19937_64 g(20240601);
  std::vector<T> v(n);
  for (T& x : v) x = key<T>(g());
  // Both the check and the sum read every element in every run, the one
  // without a sort too, so that subtracting that run takes them off.
  std::uint64_t before = 0;
  for (T x : v) before += bits(x);

  if (sort == "isort") {
    sequence_algorithms::isort(v.begin(), v.end());
  } else if (sort == "scalar") {
    sequence_algorithms::detail::sort_with<sequence_algorithms::detail::scalar_kernels>(v);
  } else if (sort == "std") {
    std::sort(v.begin(), v.end());
  } else if (sort == "vqsort") {
    const hwy::Sorter sorter;
    sorter(v.data(), v.size(), hwy::SortAscending());
    const std::int64_t targets = hwy::SupportedTargets();
    std::fprintf(stderr, "vqsort: %s\n", hwy::TargetName(targets & -targets));
  } else if (sort != "none") {
    std::fprintf(stderr, "instructions: unknown sort %s\n", sort.c_str());
    return 2;
  }

  std::size_t descents = 0;
  std::uint64_t after = 0;
  for (std::size_t i = 0; i < n; ++i) {
    descents += i > 0 && v[i] < v[i - 1];
    after += bits(v[i]);
  }
  const bool sorted = descents == 0 && after == before;
  return (sort == "none" || sorted) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: instructions none|isort|scalar|std|vqsort int32|int64|float N\n");
    return 2;
  }
  const std::string sort = argv[1];
  const std::string type = argv[2];
  const auto n = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
  if (type == "int32") return run<std::int32_t>(sort, n);
  if (type == "int64") return run<std::int64_t>(sort, n);
  if (type == "float") return run<float>(sort, n);
  std::fprintf(stderr, "instructions: unknown type %s\n", type.c_str());
  return 2;
}
