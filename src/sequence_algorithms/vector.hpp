// SPDX-License-Identifier: BSL-1.0
// The sort's instruction-set layer: the kernel sets this build carries (see
// vector/common.hpp for what a kernel set offers), and the choice of the
// best one that this machine runs.
#ifndef SEQUENCE_ALGORITHMS_VECTOR_HPP
#define SEQUENCE_ALGORITHMS_VECTOR_HPP

#include "vector/avx2.hpp"
#include "vector/avx512.hpp"
#include "vector/common.hpp"
#include "vector/neon.hpp"

namespace sequence_algorithms::detail {

// The kernel sets a build carries, best first; the scalar set comes last
// and every machine runs it.
template <class... Sets>
struct kernel_list {};
using compiled_kernel_sets = kernel_list<
#if defined(SEQUENCE_ALGORITHMS_HAS_AVX512)
    avx512_kernels,
#endif
#if defined(SEQUENCE_ALGORITHMS_HAS_AVX2)
    avx2_kernels,
#endif
#if defined(SEQUENCE_ALGORITHMS_HAS_NEON)
    neon_kernels,
#endif
    scalar_kernels>;

// Calls f(K{}) for the first kernel set K in the list that this machine
// runs, and returns what it returns.
template <class F, class First, class... Rest>
decltype(auto) with_first_supported(F&& f, kernel_list<First, Rest...> /*sets*/) {
  if constexpr (sizeof...(Rest) == 0) {
    return std::forward<F>(f)(First{});
  } else {
    if (First::supported()) return std::forward<F>(f)(First{});
    return with_first_supported(std::forward<F>(f), kernel_list<Rest...>{});
  }
}

// Calls f(K{}) for the best kernel set this build carries and this machine
// runs.
template <class F>
decltype(auto) with_best_kernels(F&& f) {
  return with_first_supported(std::forward<F>(f), compiled_kernel_sets{});
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_VECTOR_HPP
