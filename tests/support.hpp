// SPDX-License-Identifier: BSL-1.0
// What the tests share: the sequence first, first + 1, ..., the named
// patterns that sorts are tried on, and the listing's layout written plainly.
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

namespace support {

// first, first + 1, ..., first + n - 1.
template <class T = int>
std::vector<T> sequence(std::size_t n, T first = 1) {
  std::vector<T> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

// The input patterns a sort meets in practice, and the ones that defeat
// naive pivots.
inline const char* const patterns[] = {
    "shuffled",    "ascending",       "descending",     "equal",        "organ pipe",
    "sawtooth",    "few distinct",    "one out",        "1% swapped",   "push_front",
    "push_middle", "rotated by half", "rotated by one", "runs of 1000", "two values"};

// n values of the named pattern; random ones come from g.
inline std::vector<int> pattern(const std::string& name, int n, std::mt19937& g) {
  auto v = sequence<int>(static_cast<std::size_t>(n), 0);
  const auto at = [&](int i) -> int& { return v[static_cast<std::size_t>(i)]; };
  const auto random_index = [&] { return static_cast<int>(g() % static_cast<unsigned>(n)); };
  if (name == "shuffled") {
    for (auto& x : v) x = static_cast<int>(g());
  } else if (name == "descending") {
    std::reverse(v.begin(), v.end());
  } else if (name == "equal") {
    std::fill(v.begin(), v.end(), 42);
  } else if (name == "organ pipe") {
    for (int i = 0; i < n; ++i) at(i) = std::min(i, n - i);
  } else if (name == "sawtooth") {
    for (int i = 0; i < n; ++i) at(i) = i % 100;
  } else if (name == "few distinct") {
    for (auto& x : v) x = static_cast<int>(g() % 3) - 1;
  } else if (name == "two values") {
    for (auto& x : v) x = static_cast<int>(g() % 2);
  } else if (name == "one out") {
    if (n > 0) at(n / 2) = -1;
  } else if (name == "1% swapped") {
    for (int k = 0; k < n / 100 + 1 && n > 0; ++k)
      std::swap(at(random_index()), at(random_index()));
  } else if (name == "push_front") {
    if (n > 0) at(n - 1) = -1;  // ascending, then the smallest value
  } else if (name == "push_middle") {
    if (n > 0) {
      for (int i = n / 2; i + 1 < n; ++i) at(i) = i + 1;
      at(n - 1) = n / 2;  // ascending without its middle value, which comes last
    }
  } else if (name == "rotated by half") {
    std::rotate(v.begin(), v.begin() + n / 2, v.end());
  } else if (name == "rotated by one") {
    if (n > 0) std::rotate(v.begin(), v.end() - 1, v.end());  // the largest value first
  } else if (name == "runs of 1000") {
    for (auto& x : v) x = static_cast<int>(g() % 1'000'000);
    for (int i = 0; i < n; i += 1000) std::sort(v.begin() + i, v.begin() + std::min(n, i + 1000));
  }
  return v;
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
