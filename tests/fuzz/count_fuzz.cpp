// SPDX-License-Identifier: BSL-1.0
// Fuzzes the count reader: wherever sscanf("%d") is defined, the two agree;
// elsewhere the reader reports the count as out of range.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "count.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An argument ends at its first NUL, as in argv.
  const std::string arg(reinterpret_cast<const char*>(data), size);
  const char* s = arg.c_str();
  const count_arg got = read_count(s);

  char* end = nullptr;
  errno = 0;
  const long long wide = std::strtoll(s, &end, 10);
  if (end == s) {
    if (got.state != count_arg::absent) std::abort();
    return 0;
  }
  if (errno == ERANGE || wide < 0 || wide > INT32_MAX) {
    if (got.state != count_arg::out_of_range) std::abort();
    return 0;
  }
  int scanned = -1;
  if (std::sscanf(s, "%d", &scanned) != 1) std::abort();
  if (got.state != count_arg::valid || got.value != scanned) std::abort();
  return 0;
}
