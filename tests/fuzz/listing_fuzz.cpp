// SPDX-License-Identifier: BSL-1.0
// Fuzzes the listing: its text must parse back to the same values, each
// followed by the separator the layout rule gives, then one line feed.
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // Widths from -20 to 40, zero included.
  const int per_line = static_cast<int>(data[0] % 61) - 20;
  std::vector<std::int32_t> values;
  for (std::size_t i = 1; i + 4 <= size; i += 4) {
    std::int32_t v;
    std::memcpy(&v, data + i, 4);
    values.push_back(v);
  }
  std::ostringstream out;
  sequence_algorithms::displaying(out, values.begin(), values.end(), per_line);
  const std::string text = out.str();

  const long long width = per_line < 0 ? -static_cast<long long>(per_line) : per_line;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::int32_t v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || v != values[i] || r.ptr == end) std::abort();
    if (*p == '+' || (*p == '0' && r.ptr - p > 1)) std::abort();  // no sign, no padding
    const bool line_end = width != 0 && (static_cast<long long>(i) + 1) % width == 0;
    if (*r.ptr != (line_end ? '\n' : ' ')) std::abort();
    p = r.ptr + 1;
  }
  if (end - p != 1 || *p != '\n') std::abort();
  return 0;
}
