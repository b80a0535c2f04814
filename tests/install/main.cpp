// SPDX-License-Identifier: BSL-1.0
// Sorts, shuffles and lists a std::deque<long> with the installed header,
// and sorts a std::vector<int>.
#include <sequence_algorithms.hpp>

#include <algorithm>
#include <deque>
#include <iostream>
#include <numeric>
#include <random>
#include <vector>

int main() {
  namespace sa = sequence_algorithms;
  std::deque<long> d(100);
  std::iota(d.begin(), d.end(), -50L);
  sa::shuffling(d.begin(), d.end(), std::mt19937(1));
  const bool shuffled = !std::is_sorted(d.begin(), d.end());
  sa::shuffling(d.begin(), d.end());
  sa::isort(d.begin(), d.end());
  sa::displaying(d.begin(), d.end(), 10);
  // Contiguous integer keys: in compiled mode, the library's sort.
  std::vector<int> v(d.begin(), d.end());
  sa::shuffling(v);
  sa::isort(v);
  const bool sorted = std::is_sorted(v.begin(), v.end()) && std::is_sorted(d.begin(), d.end());
  return shuffled && sorted && d.front() == -50 && v.front() == -50 ? 0 : 1;
}
