// SPDX-License-Identifier: BSL-1.0
// read_count, which reads the program's count argument, and the size of
// the buffer the program gives standard output, which the benchmark's
// plain lister takes too.
#ifndef SHUFFLE_SORT_COUNT_HPP
#define SHUFFLE_SORT_COUNT_HPP

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// Standard output's buffer, larger than the C library's own (one block of
// the device's size, small on a pipe), so that a long listing takes few
// write system calls.
inline constexpr std::size_t output_buffer_bytes = std::size_t{64} * 1024;

// What read_count found in an argument.
struct count_arg {
  enum status { absent, valid, out_of_range } state = absent;
  std::int64_t value = 0;  // when valid
  std::string_view text;   // the sign and digits read, when out_of_range
};

// Reads a count with the grammar of sscanf's "%d": leading white space, an
// optional sign, then decimal digits up to the first other character.
// Without digits there is no count. Unlike "%d", a number outside
// [0, INT32_MAX] is reported rather than left undefined.
inline count_arg read_count(const char* arg) {
  const char* p = arg;
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const char* const number = p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* const digits = p;
  // Stop accumulating past the largest count: more digits only make it larger.
  constexpr std::int64_t above = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    if (magnitude < above) magnitude = magnitude * 10 + (*p - '0');
  }
  if (p == digits) return {};
  if (magnitude == 0) return {count_arg::valid, 0, {}};
  if (negative || magnitude >= above) {
    return {count_arg::out_of_range, 0,
            std::string_view(number, static_cast<std::size_t>(p - number))};
  }
  return {count_arg::valid, magnitude, {}};
}

#endif  // SHUFFLE_SORT_COUNT_HPP
