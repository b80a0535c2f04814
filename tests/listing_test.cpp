// SPDX-License-Identifier: BSL-1.0
#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iomanip>
#include <iterator>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"
#include "support.hpp"

namespace {

using sequence_algorithms::displaying;

template <class Range>
std::string listed(const Range& values, int per_line) {
  std::ostringstream out;
  displaying(out, values.begin(), values.end(), per_line);
  return out.str();
}

struct layout_case {
  std::vector<int> values;
  int per_line;
  std::string expected;
};

TEST(Displaying, LayoutTable) {
  const layout_case cases[] = {
      {{}, 16, "\n"},
      {{7}, 16, "7 \n"},
      {support::sequence<int>(16), 16, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n\n"},
      {support::sequence<int>(20), 16, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n17 18 19 20 \n"},
      {support::sequence<int>(3), 1, "1\n2\n3\n\n"},
      {{-1, -20, 0, INT_MIN, INT_MAX}, 2, "-1 -20\n0 -2147483648\n2147483647 \n"},
      // A non-positive width: 0 never breaks, a negative one breaks as its magnitude.
      {support::sequence<int>(3), 0, "1 2 3 \n"},
      {support::sequence<int>(5), -2, "1 2\n3 4\n5 \n"},
      {support::sequence<int>(2), INT_MIN, "1 2 \n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listed(c.values, c.per_line), c.expected) << "per_line " << c.per_line;
    // Values that are not integers take the stream path; the layout is the same.
    std::vector<std::string> texts;
    for (int v : c.values) texts.push_back(std::to_string(v));
    EXPECT_EQ(listed(texts, c.per_line), c.expected) << "as text, per_line " << c.per_line;
  }
}

// Where a range of n values from 1 ends: at the first value above n.
struct above {
  int n;
  friend bool operator==(std::vector<int>::const_iterator it, above end) { return *it > end.n; }
};

// A range of an iterator and a sentinel of its own.
template <class It, class S>
struct ending {
  It first;
  S last;
  It begin() const { return first; }
  S end() const { return last; }
};
template <class It, class S>
ending(It, S) -> ending<It, S>;

// Ranges that end in a sentinel, as the other algorithms take them, list as
// the same values in a vector do, integers and text alike, whether the
// sentinel tells the distance (a counted iterator's) or not.
TEST(Displaying, RangesThatEndInASentinel) {
  const auto values = support::sequence<int>(21);
  const auto expected = listed(support::sequence<int>(20), 16);
  std::counted_iterator counted(values.begin(), 20);
  static_assert(std::sized_sentinel_for<std::default_sentinel_t, decltype(counted)>);
  static_assert(!std::sized_sentinel_for<above, std::vector<int>::const_iterator>);
  std::ostringstream out;
  displaying(out, counted, std::default_sentinel, 16);
  EXPECT_EQ(out.str(), expected) << "a counted iterator";
  out.str("");
  displaying(out, ending{values.begin(), above{20}}, 16);
  EXPECT_EQ(out.str(), expected) << "a sentinel that tells no distance";
  std::vector<std::string> texts;
  texts.reserve(values.size());
  for (int v : values) texts.push_back(std::to_string(v));
  out.str("");
  displaying(out, ending{std::counted_iterator(texts.begin(), 20), std::default_sentinel}, 16);
  EXPECT_EQ(out.str(), expected) << "as text";
}

// Long listings cross the internal buffers many times; extreme values take
// the most room, and the widest 64-bit values fill the buffers fastest. A
// short value now and then moves where the rounds end against the buffer's
// end.
TEST(Displaying, MatchesStreamInsertionAcrossBlocks) {
  std::mt19937 g(12345);
  std::vector<std::int32_t> v(200'003);
  for (auto& x : v) x = static_cast<std::int32_t>(g());
  v[0] = INT32_MIN;
  v[v.size() / 2] = INT32_MAX;
  std::vector<std::int64_t> wide(30'001, INT64_MIN);
  std::vector<std::uint64_t> uwide(30'001, UINT64_MAX);
  for (std::size_t i = 0; i < wide.size(); i += 1 + g() % 200) {
    wide[i] = 7;
    uwide[i] = 7;
  }
  for (int per_line : {0, 1, 7, 16, 63, 64, 65, 1000}) {
    EXPECT_EQ(listed(v, per_line), support::layout(v, per_line)) << "per_line " << per_line;
    EXPECT_EQ(listed(wide, per_line), support::layout(wide, per_line)) << "per_line " << per_line;
    EXPECT_EQ(listed(uwide, per_line), support::layout(uwide, per_line)) << "per_line " << per_line;
  }
}

// Runs of the widest values, each after a different count of narrow ones,
// so that some round of them starts at every offset of the stack buffer:
// the room checked before a round must hold the widest text a round can
// make.
TEST(Displaying, WidestValuesAtEveryOffsetOfTheBuffer) {
  for (std::size_t narrow = 0; narrow < 2048; narrow += 61) {
    std::vector<std::int64_t> v(narrow, 7);
    v.insert(v.end(), 1000, INT64_MIN);
    std::vector<std::uint64_t> u(narrow, 7);
    u.insert(u.end(), 1000, UINT64_MAX);
    for (int per_line : {0, 64}) {
      ASSERT_EQ(listed(v, per_line), support::layout(v, per_line)) << narrow << ", " << per_line;
      ASSERT_EQ(listed(u, per_line), support::layout(u, per_line)) << narrow << ", " << per_line;
    }
  }
}

// The most negative value of every width, whose magnitude does not fit its
// own type, and the ends of the unsigned ones, with their neighbours, listed
// as << prints them. std::int8_t is a character type, which << and the
// listing print as a character.
template <class T>
class IntegerExtremes : public testing::Test {};
using integer_widths = testing::Types<std::int8_t, std::int16_t, std::int32_t, std::int64_t, long,
                                      long long, std::uint16_t, std::uint32_t, std::uint64_t>;
TYPED_TEST_SUITE(IntegerExtremes, integer_widths);

TYPED_TEST(IntegerExtremes, ListedAsStreamInsertionPrintsThem) {
  using T = TypeParam;
  using limits = std::numeric_limits<T>;
  const std::vector<T> v{limits::min(), static_cast<T>(limits::min() + 1), T{0}, T{1},
                         limits::max()};
  EXPECT_EQ(listed(v, 16), support::layout(v, 16));
}

// Every number of digits, at both ends, with and without a sign.
TEST(Displaying, EveryDigitCount) {
  std::vector<std::int64_t> edges{0, INT32_MIN, INT32_MAX, UINT32_MAX};
  for (std::int64_t p = 1; p <= 10'000'000'000; p *= 10) {
    for (std::int64_t v : {p - 1, p, p + 1, 2 * p - 1}) {
      edges.push_back(v);
      edges.push_back(-v);
    }
  }
  std::vector<std::int32_t> i32;
  std::vector<std::uint32_t> u32;
  std::vector<std::int16_t> i16;
  std::vector<std::int64_t> i64 = edges;
  i64.push_back(INT64_MIN);
  i64.push_back(INT64_MAX);
  for (auto v : edges) {
    if (v >= INT32_MIN && v <= INT32_MAX) i32.push_back(static_cast<std::int32_t>(v));
    if (v >= 0 && v <= UINT32_MAX) u32.push_back(static_cast<std::uint32_t>(v));
    if (v >= INT16_MIN && v <= INT16_MAX) i16.push_back(static_cast<std::int16_t>(v));
  }
  EXPECT_EQ(listed(i32, 5), support::layout(i32, 5));
  EXPECT_EQ(listed(u32, 5), support::layout(u32, 5));
  EXPECT_EQ(listed(i16, 5), support::layout(i16, 5));
  EXPECT_EQ(listed(i64, 5), support::layout(i64, 5));
}

TEST(Displaying, ElementTypesPrintAsStreamInsertionDoes) {
  const std::vector<long long> wide{LLONG_MIN, -1, 0, LLONG_MAX};
  EXPECT_EQ(listed(wide, 3), support::layout(wide, 3));
  const std::vector<unsigned long long> uwide{0, ULLONG_MAX, 42};
  EXPECT_EQ(listed(uwide, 16), support::layout(uwide, 16));
  const std::vector<short> narrow{-32768, 32767};
  EXPECT_EQ(listed(narrow, 16), "-32768 32767 \n");
  // Characters and booleans are not printed as numbers by <<, nor here.
  EXPECT_EQ(listed(std::vector<char>{'a', 'b'}, 16), "a b \n");
  EXPECT_EQ(listed(std::vector<signed char>{'x'}, 16), "x \n");
  EXPECT_EQ(listed(std::vector<bool>{true, false}, 16), "1 0 \n");
  EXPECT_EQ(listed(std::vector<double>{1.5, -0.25}, 1), "1.5\n-0.25\n\n");
  EXPECT_EQ(listed(std::vector<std::string>{"x", "yz"}, 16), "x yz \n");
  EXPECT_EQ(listed(std::deque<long>{-3, 4}, 16), "-3 4 \n");
  // A single-pass range is read once, in order.
  std::istringstream in("8 -9 10");
  std::ostringstream from_stream;
  displaying(from_stream, std::istream_iterator<int>(in), std::istream_iterator<int>(), 2);
  EXPECT_EQ(from_stream.str(), "8 -9\n10 \n");
  const int raw[] = {5, 6, 7};
  std::ostringstream out;
  displaying(out, raw, raw + 3, 2);
  EXPECT_EQ(out.str(), "5 6\n7 \n");
}

// Formatting set on the stream is honoured exactly as << honours it.
TEST(Displaying, HonoursStreamFormatting) {
  const std::vector<int> v{-255, 0, 255, 4096};
  for (auto flags : {std::ios_base::hex, std::ios_base::oct | std::ios_base::showbase,
                     std::ios_base::dec | std::ios_base::showpos}) {
    std::ostringstream out;
    out.flags(flags);
    displaying(out, v.begin(), v.end(), 3);
    EXPECT_EQ(out.str(), support::layout(v, 3, &out));
  }
  struct grouping : std::numpunct<char> {
    char do_thousands_sep() const override { return ','; }
    std::string do_grouping() const override { return "\3"; }
  };
  std::ostringstream out;
  out.imbue(std::locale(out.getloc(), new grouping));
  displaying(out, v.begin(), v.end(), 16);
  EXPECT_EQ(out.str(), "-255 0 255 4,096 \n");
}

TEST(Displaying, WritesToStandardOutputAndFlushes) {
  struct counting_buf : std::stringbuf {
    int syncs = 0;
    int sync() override {
      ++syncs;
      return std::stringbuf::sync();
    }
  } buf;
  std::streambuf* saved = std::cout.rdbuf(&buf);
  const auto v = support::sequence<int>(17);
  displaying(v.begin(), v.end(), 16);
  std::cout.rdbuf(saved);
  EXPECT_EQ(buf.str(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n17 \n");
  EXPECT_EQ(buf.syncs, 1);
}

// A stream that stops accepting bytes is left failed, so the caller sees it,
// and the listing gives up instead of formatting the rest.
TEST(Displaying, LeavesAFailedStreamFailed) {
  struct full_buf : std::streambuf {
    std::streamsize accepted = 0;
    std::streamsize attempts = 0;
    std::streamsize xsputn(const char*, std::streamsize n) override {
      ++attempts;
      const std::streamsize take = std::min<std::streamsize>(n, 100 - accepted);
      accepted += take;
      return take;
    }
    int_type overflow(int_type c) override {
      if (accepted == 100) return traits_type::eof();
      ++accepted;
      return c;
    }
  };
  for (bool integers : {true, false}) {
    full_buf buf;
    std::ostream out(&buf);
    if (integers) {
      const std::vector<int> v(1'000'000, 12345);
      displaying(out, v.begin(), v.end(), 16);
    } else {
      const std::vector<std::string> v(1'000'000, "12345");
      displaying(out, v.begin(), v.end(), 16);
    }
    EXPECT_TRUE(out.bad());
    EXPECT_EQ(buf.accepted, 100);
    EXPECT_LT(buf.attempts, 100);
  }
}

// A field width set with std::setw applies to the first value, as << applies
// it, and is reset to 0 after it: for integers, which then leave the fast
// path, and for text.
TEST(Displaying, HonoursAndResetsTheFieldWidth) {
  const std::vector<int> ints{1, 22, 333};
  const std::vector<std::string> texts{"1", "22", "333"};
  for (bool integers : {true, false}) {
    std::ostringstream out;
    out << std::setw(5);
    if (integers) {
      displaying(out, ints.begin(), ints.end(), 2);
    } else {
      displaying(out, texts.begin(), texts.end(), 2);
    }
    EXPECT_EQ(out.str(), "    1 22\n333 \n") << (integers ? "integers" : "text");
    EXPECT_EQ(out.width(), 0) << (integers ? "integers" : "text");
  }
}

// An input iterator that counts the values read through it.
struct counting_input {
  using value_type = int;
  using difference_type = std::ptrdiff_t;
  long* reads = nullptr;
  long left = 0;
  int operator*() const {
    ++*reads;
    return 12345;
  }
  counting_input& operator++() {
    --left;
    return *this;
  }
  void operator++(int) { ++*this; }
  friend bool operator==(const counting_input& a, const counting_input& b) {
    return a.left == b.left;
  }
};
static_assert(std::input_iterator<counting_input>);

// Once a write fails, the listing stops reading the input: within one
// buffer of values on the integer path, at once on the stream path (hex).
TEST(Displaying, StopsReadingSoonAfterAFailedWrite) {
  struct failing_buf : std::streambuf {
    std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
    int_type overflow(int_type) override { return traits_type::eof(); }
  };
  const long n = 1'000'000;
  for (bool integers : {true, false}) {
    failing_buf buf;
    std::ostream out(&buf);
    if (!integers) out << std::hex;
    long reads = 0;
    displaying(out, counting_input{&reads, n}, counting_input{&reads, 0}, 16);
    EXPECT_TRUE(out.bad());
    EXPECT_LE(reads, static_cast<long>(sequence_algorithms::detail::stack_buffer_size))
        << (integers ? "integers" : "hex");
    EXPECT_GT(reads, 0);
  }
}

}  // namespace
