// SPDX-License-Identifier: BSL-1.0
// The kernel set that the public sorts use: the best one this machine
// runs, chosen once per key type, and the scalar code as a set's table for
// the key types that no compiled set takes.
#ifndef SEQUENCE_ALGORITHMS_SORT_KERNELS_HPP
#define SEQUENCE_ALGORITHMS_SORT_KERNELS_HPP

#include <concepts>
#include <cstddef>

#include "../vector.hpp"
#include "insertion.hpp"
#include "partition.hpp"
#include "traits.hpp"

namespace sequence_algorithms::detail {

// The scalar code as kernels, for a machine whose best set does not take T.
template <bool equal_left, class T>
std::ptrdiff_t scalar_partition(T* a, std::ptrdiff_t n, T pivot) {
  return choose_and_partition(
             a, a + n, goes_left_of<equal_left>(projected_less<less, std::identity>{}, pivot),
             data_shape::shuffled)
      .left;
}
template <bool equal_left, class T>
partitioned<std::ptrdiff_t> scalar_partition_runs(T* a, std::ptrdiff_t n, T pivot) {
  return partition_two_cursor(
      a, a + n, goes_left_of<equal_left>(projected_less<less, std::identity>{}, pivot));
}
template <class T>
void scalar_insert_sort(T* a, std::ptrdiff_t n) {
  projected_less<less, std::identity> lt{};
  if (n >= 2) insert_tail<false>(a, a + 1, a + n, lt, 0);
}
template <class T>
void scalar_insert_sort_pair(T* a, std::ptrdiff_t n, T* b, std::ptrdiff_t m) {
  scalar_insert_sort(a, n);
  scalar_insert_sort(b, m);
}
template <class T>
inline constexpr kernel_table<T> scalar_table = {
    .partition = {&scalar_partition<false, T>, &scalar_partition<true, T>},
    .partition_runs = {&scalar_partition_runs<false, T>, &scalar_partition_runs<true, T>},
    .insert_sort = &scalar_insert_sort<T>,
    .insert_sort_pair = &scalar_insert_sort_pair<T>};

// True if any kernel set of the list takes T.
template <class T, class... Sets>
constexpr bool any_takes(kernel_list<Sets...> /*sets*/) {
  return (Sets::template takes<T> || ...);
}

// The table of the best kernel set this machine runs, for T keys.
template <class T>
kernel_table<T> best_table() {
  return with_best_kernels([](auto set) {
    if constexpr (decltype(set)::template takes<T>) {
      return decltype(set)::template table<T>;
    } else {
      return scalar_table<T>;
    }
  });
}

// The table of the best kernel set for T keys, empty until the first sort
// of T keys fills it in best_kernels::prepare.
template <class T>
inline constinit kernel_table<T> best_kernel_table{};

// The best kernel set this machine runs, looked up once per key type, at the
// first sort of that type: what the public sorts use. Every sort of T keys
// calls prepare<T>() before its first kernel; the table is written under
// the guard of prepare's static, so a thread that has passed that guard
// reads it without one, and each kernel costs one indirect call.
struct best_kernels {
  static constexpr const char* name = "best";
  static bool supported() { return true; }
  template <class T>
  static constexpr bool takes = any_takes<T>(compiled_kernel_sets{});

  template <class T>
  static void prepare() {
    static const bool chosen = (best_kernel_table<T> = best_table<T>(), true);
    (void)chosen;
  }
  template <bool equal_left, vector_key T>
  static std::ptrdiff_t partition(T* a, std::ptrdiff_t n, T pivot) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    return best_kernel_table<T>.partition[equal_left](a, n, pivot);
  }
  template <bool equal_left, vector_key T>
  static partitioned<std::ptrdiff_t> partition_runs(T* a, std::ptrdiff_t n, T pivot) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    return best_kernel_table<T>.partition_runs[equal_left](a, n, pivot);
  }
  template <vector_key T>
  static void insert_sort(T* a, std::ptrdiff_t n) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    best_kernel_table<T>.insert_sort(a, n);
  }
  template <vector_key T>
  static void insert_sort_pair(T* a, std::ptrdiff_t n, T* b, std::ptrdiff_t m) {
    assert(best_kernel_table<T>.insert_sort != nullptr && "prepare<T>() has run");
    best_kernel_table<T>.insert_sort_pair(a, n, b, m);
  }
};

// A kernel set's first pass of the block partition over records of S
// bytes by a Key at a byte offset (misplaced_records).
template <class Key>
using record_pass = int(const void*, std::ptrdiff_t, Key, bool, unsigned char*);

template <class K, class Key, std::size_t S>
concept record_kernels = requires {
  requires K::template takes_records<Key, S>;
};

// That pass of kernel set K, or of the best set this machine runs for
// best_kernels, looked up once; null where that set has none.
template <class K, bool equal_left, bool down, std::size_t S, class Key>
record_pass<Key>* record_pass_of() {
  if constexpr (std::same_as<K, best_kernels>) {
    static record_pass<Key>* const chosen = with_best_kernels([](auto set) -> record_pass<Key>* {
      if constexpr (record_kernels<decltype(set), Key, S>) {
        return &decltype(set)::template misplaced_records<equal_left, down, S, Key>;
      } else {
        return nullptr;
      }
    });
    return chosen;
  } else if constexpr (record_kernels<K, Key, S>) {
    return &K::template misplaced_records<equal_left, down, S, Key>;
  } else {
    return nullptr;
  }
}

// Readies kernel set K for T keys before a sort calls its kernels: the best
// set chooses its table; the others need nothing.
template <class K, class T>
void prepare_kernels() {
  if constexpr (std::same_as<K, best_kernels> && best_kernels::takes<T>) {
    best_kernels::prepare<T>();
  }
}

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_KERNELS_HPP
