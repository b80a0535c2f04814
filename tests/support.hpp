// SPDX-License-Identifier: BSL-1.0
// What the tests share: the sequence first, first + 1, ..., the patterns
// that sorts are tried on, and the listing's layout written plainly.
#ifndef SHUFFLE_SORT_TESTS_SUPPORT_HPP
#define SHUFFLE_SORT_TESTS_SUPPORT_HPP

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "patterns.hpp"

namespace support {

// first, first + 1, ..., first + n - 1.
template <class T = int>
std::vector<T> sequence(std::size_t n, T first = 1) {
  std::vector<T> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

using sort_inputs::pattern;

// The patterns the sorts are tried on: every one that suits any key type,
// but of the benchmark's nearly sorted families only six: three that take
// each way out of the insertion of local disorder (to the end, at a key
// that belongs far back, and at one that belongs far on), a fifth of the
// keys displaced, whose runs the block partition cuts, and random rows
// after and before a sorted run, whose strays are partitioned on their own.
inline constexpr pattern patterns[] = {pattern::shuffled,        pattern::ascending,
                                       pattern::descending,      pattern::equal,
                                       pattern::organ_pipe,      pattern::sawtooth,
                                       pattern::sixteen_teeth,   pattern::two_values,
                                       pattern::few_distinct,    pattern::sixteen_distinct,
                                       pattern::one_out,         pattern::swaps_1pct,
                                       pattern::push_front,      pattern::push_middle,
                                       pattern::rotated_by_half, pattern::rotated_by_one,
                                       pattern::runs_of_1000,    pattern::local_shuffle,
                                       pattern::near_swaps,      pattern::random_replaced,
                                       pattern::swaps_10pct,     pattern::random_tail,
                                       pattern::random_head};

// n int keys in pattern p; random ones come from g.
inline std::vector<int> input(pattern p, int n, std::mt19937& g) {
  return sort_inputs::make_input<int>(p, static_cast<std::size_t>(n), g);
}

// The listing's layout rule, written plainly: every value as `format`
// writes it (a default stream if none), followed by a line feed when its
// 1-based position is a multiple of per_line and by a space otherwise, then
// one closing line feed.
template <class T>
std::string layout(const std::vector<T>& values, int per_line,
                   const std::ostream* format = nullptr) {
  std::ostringstream out;
  if (format != nullptr) out.copyfmt(*format);
  for (std::size_t p = 0; p < values.size(); ++p) {
    out << values[p];
    const bool line_end = per_line != 0 && (static_cast<long long>(p) + 1) % per_line == 0;
    out << (line_end ? '\n' : ' ');
  }
  out << '\n';
  return out.str();
}

}  // namespace support

#endif  // SHUFFLE_SORT_TESTS_SUPPORT_HPP
