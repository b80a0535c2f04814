// SPDX-License-Identifier: BSL-1.0
// Fuzzes both sorts on ranges of small values, so that duplicates abound:
// insert_sort must give exactly std::stable_sort's order, isort a sorted
// permutation of its input.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"

namespace {
struct keyed {
  int key;
  int tag;  // position in the input, not compared
  friend bool operator<(const keyed& a, const keyed& b) { return a.key < b.key; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the alphabet, so runs with few and many distinct
  // values both occur.
  const int alphabet = 1 + data[0] % 64;
  std::vector<keyed> input;
  for (std::size_t i = 1; i < size; ++i) {
    input.push_back({data[i] % alphabet - alphabet / 2, static_cast<int>(i)});
  }

  // Insertion is quadratic: a prefix keeps every run short.
  constexpr std::size_t insertion_prefix = 256;
  const auto prefix_end =
      input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), insertion_prefix));
  std::vector<keyed> ours(input.begin(), prefix_end);
  auto stable = ours;
  std::stable_sort(stable.begin(), stable.end());
  sequence_algorithms::insert_sort(ours.begin(), ours.end());
  for (std::size_t i = 0; i < ours.size(); ++i) {
    if (ours[i].key != stable[i].key || ours[i].tag != stable[i].tag) std::abort();
  }

  std::vector<int> keys;
  for (const auto& k : input) keys.push_back(k.key);
  auto expected = keys;
  std::sort(expected.begin(), expected.end());
  sequence_algorithms::isort(keys.begin(), keys.end());
  if (keys != expected) std::abort();
  // The two-cursor partition, for values that are not trivially copied.
  std::vector<std::string> words;
  for (const auto& k : input) words.push_back(std::to_string(k.key));
  auto expected_words = words;
  std::sort(expected_words.begin(), expected_words.end());
  sequence_algorithms::isort(words.begin(), words.end());
  if (words != expected_words) std::abort();
  return 0;
}
