// SPDX-License-Identifier: BSL-1.0
// The input patterns that the tests and the benchmark sort: the shapes a
// sort meets in practice, the ones that defeat naive pivots, and the keys at
// a type's extremes. Each pattern is an enumerator, so that a misspelt one
// does not compile, and each has its parameters in one place: make_input.
#ifndef SHUFFLE_SORT_TESTS_PATTERNS_HPP
#define SHUFFLE_SORT_TESTS_PATTERNS_HPP

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <random>
#include <type_traits>
#include <utility>
#include <vector>

namespace sort_inputs {

enum class pattern {
  shuffled,                 // uniform over the type (floating point: half negative)
  ascending,                // 0, 1, ..., n - 1
  descending,               // n, n - 1, ..., 1
  ascending_from_lowest,    // the integer type's lowest, lowest + 1, ...
  descending_from_highest,  // the integer type's highest, highest - 1, ...
  equal,                    // one value throughout
  organ_pipe,               // up to n / 2, then down
  sawtooth,                 // ascending teeth of sawtooth_period each
  sixteen_teeth,            // 16 ascending teeth of n / 16 each
  two_values,               // random 0 or 1
  few_distinct,             // random -1, 0 or 1
  sixteen_distinct,         // random 0 ... 15
  extremes,                 // random among the integer type's extremes, -1, 0 and 1
  one_out,                  // ascending but for the middle element, the smallest
  swaps_1pct,               // ascending, then n / 100 + 1 random swaps
  push_front,               // ascending, then the one key that belongs first
  push_middle,              // ascending, then the one key that belongs halfway
  rotated_by_half,          // ascending, rotated left by n / 2
  rotated_by_one,           // the largest key, then the others ascending
  runs_of_1000,             // random keys, sorted in runs of run_length
  local_shuffle,            // ascending, then every stretch of local_stretch shuffled
  noisy,                    // 4i plus a random 0 ... 11: each key a few places off
  near_swaps,               // ascending, then n / 100 + 1 swaps at most near_distance apart
  random_tail,              // ascending, then the last n / 100 + 1 keys random: rows appended
  random_head,              // ... the first n / 100 + 1 keys random: rows put before
  stretch_shuffled,         // ascending, then one stretch of n / 100 + 1 shuffled
  random_replaced,          // ascending, then n / 100 + 1 keys at random places random
  swaps_5pct,               // ascending, then n / 20 + 1 random swaps
  swaps_10pct,              // ascending, then n / 10 + 1 random swaps: a fifth displaced
  rotated_by_third,         // ascending, rotated left by n / 3
};

constexpr std::size_t sawtooth_period = 100;
constexpr std::size_t teeth = 16;
constexpr std::size_t run_length = 1000;
constexpr std::size_t local_stretch = 16;
constexpr std::size_t near_distance = 100;

// How tests name the pattern in their messages.
constexpr const char* name(pattern p) {
  switch (p) {
    case pattern::shuffled:
      return "shuffled";
    case pattern::ascending:
      return "ascending";
    case pattern::descending:
      return "descending";
    case pattern::ascending_from_lowest:
      return "ascending from the lowest";
    case pattern::descending_from_highest:
      return "descending from the highest";
    case pattern::equal:
      return "equal";
    case pattern::organ_pipe:
      return "organ pipe";
    case pattern::sawtooth:
      return "sawtooth";
    case pattern::sixteen_teeth:
      return "sixteen teeth";
    case pattern::two_values:
      return "two values";
    case pattern::few_distinct:
      return "few distinct";
    case pattern::sixteen_distinct:
      return "sixteen distinct";
    case pattern::extremes:
      return "extremes";
    case pattern::one_out:
      return "one out";
    case pattern::swaps_1pct:
      return "1% swapped";
    case pattern::push_front:
      return "push_front";
    case pattern::push_middle:
      return "push_middle";
    case pattern::rotated_by_half:
      return "rotated by half";
    case pattern::rotated_by_one:
      return "rotated by one";
    case pattern::swaps_5pct:
      return "5% swapped";
    case pattern::swaps_10pct:
      return "10% swapped";
    case pattern::rotated_by_third:
      return "rotated by a third";
    case pattern::runs_of_1000:
      return "runs of 1000";
    case pattern::local_shuffle:
      return "stretches shuffled";
    case pattern::noisy:
      return "noisy";
    case pattern::near_swaps:
      return "near swaps";
    case pattern::random_tail:
      return "random tail";
    case pattern::random_head:
      return "random head";
    case pattern::stretch_shuffled:
      return "a stretch shuffled";
    case pattern::random_replaced:
      return "random replaced";
  }
  return "";
}

// True when make_input draws the pattern from its engine, so that each seed
// gives another input; false when every seed gives the same one.
constexpr bool drawn(pattern p) {
  switch (p) {
    case pattern::shuffled:
    case pattern::two_values:
    case pattern::few_distinct:
    case pattern::sixteen_distinct:
    case pattern::extremes:
    case pattern::swaps_1pct:
    case pattern::runs_of_1000:
    case pattern::local_shuffle:
    case pattern::noisy:
    case pattern::near_swaps:
    case pattern::random_tail:
    case pattern::random_head:
    case pattern::stretch_shuffled:
    case pattern::random_replaced:
    case pattern::swaps_5pct:
    case pattern::swaps_10pct:
      return true;
    default:
      return false;
  }
}

// How many random swaps a swapping pattern makes of n keys: n divided by
// this, and one more.
constexpr std::size_t swaps_divisor(pattern p) {
  switch (p) {
    case pattern::swaps_1pct:
      return 100;
    case pattern::swaps_5pct:
      return 20;
    default:
      return 10;
  }
}

// n keys of type T in pattern p; the random ones come from g.
template <class T, std::uniform_random_bit_generator G>
std::vector<T> make_input(pattern p, std::size_t n, G& g) {
  using limits = std::numeric_limits<T>;
  std::vector<T> v(n);
  const auto key = [](std::size_t i) { return static_cast<T>(i); };
  const auto ascending = [&] {
    for (std::size_t i = 0; i < n; ++i) v[i] = key(i);
  };
  const auto random_index = [&] { return static_cast<std::size_t>(g() % n); };
  switch (p) {
    case pattern::shuffled:
      for (T& x : v) {
        x = std::is_floating_point_v<T> ? static_cast<T>(static_cast<std::int64_t>(g()))
                                        : static_cast<T>(g());
      }
      break;
    case pattern::ascending:
      ascending();
      break;
    case pattern::descending:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(n - i);
      break;
    case pattern::ascending_from_lowest:
      assert(std::is_integral_v<T>);
      for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<T>(limits::min() + static_cast<T>(i));
      break;
    case pattern::descending_from_highest:
      assert(std::is_integral_v<T>);
      for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<T>(limits::max() - static_cast<T>(i));
      break;
    case pattern::equal:
      std::fill(v.begin(), v.end(), static_cast<T>(-7));
      break;
    case pattern::organ_pipe:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(std::min(i, n - i));
      break;
    case pattern::sawtooth:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(i % sawtooth_period);
      break;
    case pattern::sixteen_teeth: {
      const std::size_t tooth = std::max<std::size_t>(n / teeth, 1);
      for (std::size_t i = 0; i < n; ++i) v[i] = key(i % tooth);
      break;
    }
    case pattern::two_values:
      for (T& x : v) x = static_cast<T>(g() % 2);
      break;
    case pattern::few_distinct:
      for (T& x : v) x = static_cast<T>(static_cast<int>(g() % 3) - 1);
      break;
    case pattern::sixteen_distinct:
      for (T& x : v) x = static_cast<T>(g() % 16);
      break;
    case pattern::extremes: {
      assert(std::is_integral_v<T>);
      const T values[] = {
          limits::min(), static_cast<T>(limits::min() + 1), static_cast<T>(-1), T{0},
          T{1},          static_cast<T>(limits::max() - 1), limits::max()};
      for (T& x : v) x = values[g() % std::size(values)];
      break;
    }
    case pattern::one_out:
      ascending();
      if (n > 0) v[n / 2] = static_cast<T>(-1);
      break;
    case pattern::swaps_1pct:
    case pattern::swaps_5pct:
    case pattern::swaps_10pct:
      ascending();
      for (std::size_t k = 0; k < n / swaps_divisor(p) + 1 && n > 0; ++k) {
        std::swap(v[random_index()], v[random_index()]);
      }
      break;
    case pattern::push_front:
      for (std::size_t i = 0; i + 1 < n; ++i) v[i] = key(i + 1);
      if (n > 0) v[n - 1] = key(0);
      break;
    case pattern::push_middle:
      for (std::size_t i = 0; i + 1 < n; ++i) v[i] = key(i < n / 2 ? i : i + 1);
      if (n > 0) v[n - 1] = key(n / 2);
      break;
    case pattern::rotated_by_half:
      for (std::size_t i = 0; i < n; ++i) v[i] = key((i + n / 2) % n);
      break;
    case pattern::rotated_by_third:
      for (std::size_t i = 0; i < n; ++i) v[i] = key((i + n / 3) % n);
      break;
    case pattern::rotated_by_one:
      for (std::size_t i = 0; i < n; ++i) v[i] = key((i + n - 1) % n);
      break;
    case pattern::runs_of_1000:
      for (T& x : v) x = static_cast<T>(g() % 1'000'000);
      for (std::size_t i = 0; i < n; i += run_length) {
        std::sort(v.begin() + static_cast<std::ptrdiff_t>(i),
                  v.begin() + static_cast<std::ptrdiff_t>(std::min(i + run_length, n)));
      }
      break;
    case pattern::local_shuffle:
      ascending();
      for (std::size_t i = 0; i + local_stretch <= n; i += local_stretch) {
        std::shuffle(v.begin() + static_cast<std::ptrdiff_t>(i),
                     v.begin() + static_cast<std::ptrdiff_t>(i + local_stretch), g);
      }
      break;
    case pattern::noisy:
      for (std::size_t i = 0; i < n; ++i) v[i] = key(4 * i + g() % 12);
      break;
    case pattern::near_swaps:
      ascending();
      for (std::size_t k = 0; k < n / 100 + 1 && n > 1; ++k) {
        const std::size_t i = random_index();
        const std::size_t j = std::min(n - 1, i + 1 + g() % near_distance);
        std::swap(v[i], v[j]);
      }
      break;
    case pattern::random_tail:
      ascending();
      for (std::size_t k = n - std::min(n, n / 100 + 1); k < n; ++k) v[k] = key(random_index());
      break;
    case pattern::random_head:
      ascending();
      for (std::size_t k = 0; k < std::min(n, n / 100 + 1); ++k) v[k] = key(random_index());
      break;
    case pattern::stretch_shuffled: {
      ascending();
      const std::size_t length = std::min(n, n / 100 + 1);
      const std::size_t at = n > length ? g() % (n - length) : 0;
      std::shuffle(v.begin() + static_cast<std::ptrdiff_t>(at),
                   v.begin() + static_cast<std::ptrdiff_t>(at + length), g);
      break;
    }
    case pattern::random_replaced:
      ascending();
      for (std::size_t k = 0; k < n / 100 + 1 && n > 0; ++k)
        v[random_index()] = key(random_index());
      break;
  }
  return v;
}

}  // namespace sort_inputs

#endif  // SHUFFLE_SORT_TESTS_PATTERNS_HPP
