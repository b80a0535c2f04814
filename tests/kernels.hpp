// SPDX-License-Identifier: BSL-1.0
// The kernel sets this build carries, for tests that run once per set: a
// set the machine does not run is skipped, and the skip says so.
#ifndef SHUFFLE_SORT_TESTS_KERNELS_HPP
#define SHUFFLE_SORT_TESTS_KERNELS_HPP

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <ranges>
#include <string>
#include <utility>
#include <vector>

#include "sequence_algorithms.hpp"

namespace support {

namespace sad = sequence_algorithms::detail;

// Calls f(K{}) for every kernel set K this build carries, supported or not.
template <class F, class... Sets>
void each_set(F&& f, sad::kernel_list<Sets...> /*sets*/) {
  (f(Sets{}), ...);
}
template <class F>
void for_each_kernel_set(F&& f) {
#if defined(SEQUENCE_ALGORITHMS_AVX512_BY_SIMDE)
  // The SIMDe build is there for the AVX-512 set; unit_tests runs the
  // others. The scalar set stays, for the tests outside a kernel fixture.
  f(sad::avx512_kernels{});
  f(sad::scalar_kernels{});
#else
  each_set(std::forward<F>(f), sad::compiled_kernel_sets{});
#endif
}

// The names of the kernel sets this build carries.
inline std::vector<std::string> kernel_names() {
  std::vector<std::string> names;
  for_each_kernel_set([&](auto set) { names.emplace_back(decltype(set)::name); });
  return names;
}

// Calls f(K{}) for the kernel set named `name`.
template <class F>
void with_kernel_set(const std::string& name, F&& f) {
  for_each_kernel_set([&](auto set) {
    if (name == decltype(set)::name) f(set);
  });
}

// A test fixture over the kernel sets by name: the sorts below run with the
// fixture's set.
class PerKernelSet : public testing::TestWithParam<std::string> {
 public:
  static inline std::string current = "scalar";

 protected:
  void SetUp() override {
    current = GetParam();
    bool runs = false;
    with_kernel_set(current, [&](auto set) { runs = decltype(set)::supported(); });
    if (!runs) GTEST_SKIP() << "this machine does not run the " << current << " kernel set";
  }
  void TearDown() override { current = "scalar"; }
};

// isort and insert_sort with the current fixture's kernel set: the forms
// of the public objects, forwarded to the object of that set.
template <template <class> class Sort>
struct under_test {
  template <std::random_access_iterator It, class Comp = sequence_algorithms::less,
            class Proj = std::identity>
  void operator()(It begin, It end, Comp comp = {}, Proj proj = {}) const {
    with_kernel_set(PerKernelSet::current,
                    [&](auto set) { Sort<decltype(set)>{}(begin, end, comp, proj); });
  }
  template <std::ranges::random_access_range R, class Comp = sequence_algorithms::less,
            class Proj = std::identity>
  std::ranges::borrowed_iterator_t<R> operator()(R&& r, Comp comp = {}, Proj proj = {}) const {
    std::ranges::borrowed_iterator_t<R> last{};
    with_kernel_set(PerKernelSet::current, [&](auto set) {
      last = Sort<decltype(set)>{}(std::forward<R>(r), comp, proj);
    });
    return last;
  }
};
// The sort's operations on T keys under `<`, as the sort's entry builds
// them for kernel set K: its kernels where it takes T, else the scalar code.
template <class K, class T>
auto ops_for() {
  using lt = sad::projected_less<sequence_algorithms::less, std::identity>;
  if constexpr (K::template takes<T>) {
    sad::prepare_kernels<K, T>();
    return sad::sort_ops<K, lt>{};
  } else {
    return sad::sort_ops<sad::scalar_kernels, lt>{};
  }
}

using isort_under_test = under_test<sad::isort_fn>;
using insert_sort_under_test = under_test<sad::insert_sort_fn>;

}  // namespace support

// Runs the tests of `suite` once for every kernel set this build carries.
#define SHUFFLE_SORT_FOR_EVERY_KERNEL_SET(suite)                  \
  INSTANTIATE_TEST_SUITE_P(                                       \
      Kernels, suite, testing::ValuesIn(support::kernel_names()), \
      [](const testing::TestParamInfo<std::string>& param_info) { return param_info.param; })

#endif  // SHUFFLE_SORT_TESTS_KERNELS_HPP
