// SPDX-License-Identifier: BSL-1.0
// Every public function of the header, instantiated as the program and its
// users call it, each in a function of its own: compiled with -fstack-usage
// for check_stack.cmake, which reads the size of every frame the compiler
// reports here. Compiled only, never run.
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "sequence_algorithms.hpp"

namespace sa = sequence_algorithms;

constexpr int per_line = 16;  // the program's layout

template <class T>
void list_to_cout(const std::vector<T>& v) {
  sa::displaying(v.begin(), v.end(), per_line);
}

template <class T>
void list_to_stream(std::ostream& out, const std::vector<T>& v) {
  sa::displaying(out, v.begin(), v.end(), per_line);
}

template <class T>
void shuffle_with_process_engine(std::vector<T>& v) {
  sa::shuffling(v.begin(), v.end());
}

template <class T>
void shuffle_with_mt19937(std::vector<T>& v, std::mt19937& g) {
  sa::shuffling(v.begin(), v.end(), g);
}

template <class T>
void partition_sort(std::vector<T>& v) {
  sa::isort(v.begin(), v.end());
}

template <class T>
void insertion_sort(std::vector<T>& v) {
  sa::insert_sort(v.begin(), v.end());
}

#define EVERY_CALL_ON(T)                                              \
  template void list_to_cout(const std::vector<T>&);                  \
  template void list_to_stream(std::ostream&, const std::vector<T>&); \
  template void shuffle_with_process_engine(std::vector<T>&);         \
  template void shuffle_with_mt19937(std::vector<T>&, std::mt19937&); \
  template void partition_sort(std::vector<T>&);                      \
  template void insertion_sort(std::vector<T>&);

EVERY_CALL_ON(std::int32_t)
EVERY_CALL_ON(std::int64_t)
