// SPDX-License-Identifier: BSL-1.0
// The count reader, checked against sscanf("%d") wherever "%d" is defined.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "count.hpp"

namespace {

// What "%d" reads, or nothing when its result would be undefined: strtol
// with base 10 follows the same grammar and reports overflow.
struct scanned {
  bool converted;
  bool in_range;
  int value;
};
scanned scan(const std::string& s) {
  char* end = nullptr;
  errno = 0;
  const long long wide = std::strtoll(s.c_str(), &end, 10);
  if (end == s.c_str()) return {false, true, 0};
  if (errno == ERANGE || wide < INT32_MIN || wide > INT32_MAX) return {true, false, 0};
  int value = -1;
  EXPECT_EQ(std::sscanf(s.c_str(), "%d", &value), 1) << s;
  return {true, true, value};
}

void expect_agrees(const std::string& s) {
  const scanned want = scan(s);
  const count_arg got = read_count(s.c_str());
  if (!want.converted) {
    EXPECT_EQ(got.state, count_arg::absent) << '"' << s << '"';
  } else if (!want.in_range || want.value < 0) {
    EXPECT_EQ(got.state, count_arg::out_of_range) << '"' << s << '"';
  } else {
    EXPECT_EQ(got.state, count_arg::valid) << '"' << s << '"';
    EXPECT_EQ(got.value, want.value) << '"' << s << '"';
  }
}

TEST(ReadCount, AgreesWithScanfTable) {
  const char* const cases[] = {
      "",
      "20",
      "0",
      "1",
      "128",
      "abc",
      "+7",
      "-0",
      "+0",
      "007",
      "20abc",
      "20 5",
      " 42",
      "\t\n\v\f\r 9",
      "+",
      "-",
      "- 5",
      "+-5",
      "--5",
      "0x10",
      "1e3",
      "3.9",
      " ",
      "x20",
      "2147483647",
      "02147483647",
      "2147483648",
      "-2147483648",
      "-2147483649",
      "-1",
      "-5",
      "99999999999999999999999999",
      "-99999999999999999999999999",
      "\xef\xbc\x95",
      "5\xc2\xa0",
      "\xc2\xa0\x35",
      "+2147483647x",
      "000000000000000000000000000012",
  };
  for (const char* s : cases) expect_agrees(s);
}

// Random mixes of white space, signs, digits and other bytes.
TEST(ReadCount, AgreesWithScanfOnRandomText) {
  const std::string alphabet = " \t\n+-0123456789999aZ.\x7f\x80";
  std::mt19937 g(8);
  for (int t = 0; t < 200'000; ++t) {
    std::string s(g() % 14, ' ');
    for (auto& c : s) c = alphabet[g() % alphabet.size()];
    expect_agrees(s);
  }
}

// An out-of-range count is reported as it was written: sign and digits,
// nothing before or after them.
TEST(ReadCount, ReportsTheNumberAsWritten) {
  EXPECT_EQ(read_count("  -5abc").text, "-5");
  EXPECT_EQ(read_count("+0002147483648 ").text, "+0002147483648");
}

}  // namespace
