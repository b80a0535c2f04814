// SPDX-License-Identifier: BSL-1.0
// shuffle_sort [count]: lists 1 ... count, shuffles it, lists it, sorts it
// back and lists it again.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <numeric>
#include <string>
#include <vector>

#include "count.hpp"
#include "sequence_algorithms.hpp"

namespace {

constexpr std::int32_t default_count = 128;
constexpr int values_per_line = 16;

// Standard output's buffer. The C library's own is one block of the
// device's size, small on a pipe or /dev/null, and with it the write system
// calls showed plainly in a long listing's time; with this one they do not.
char output_buffer[std::size_t{64} * 1024];

// Exit statuses besides 0.
constexpr int exit_failure = 1;  // the run could not be carried out
constexpr int exit_usage = 2;    // the count is not one the program accepts

// Prints "shuffle_sort: <what>" on standard error and returns `status`.
int fail(int status, const std::string& what) {
  std::fprintf(stderr, "shuffle_sort: %s\n", what.c_str());
  return status;
}

// Reports standard output that could not be written, with the system's reason.
int write_failed(int err) {
  std::string what = "write error";
  if (err != 0) what += std::string(": ") + std::strerror(err);
  return fail(exit_failure, what);
}

// Writes a label and a listing; false if standard output failed.
bool list(const char* label, const std::vector<std::int32_t>& seq) {
  std::cout << label;
  sequence_algorithms::displaying(seq.begin(), seq.end(), values_per_line);
  return static_cast<bool>(std::cout);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  std::int64_t count = default_count;
  if (argc > 1) {
    const count_arg arg = read_count(argv[1]);
    if (arg.state == count_arg::out_of_range) {
      return fail(exit_usage, "count must be between 0 and 2147483647: " + std::string(arg.text));
    }
    if (arg.state == count_arg::valid) count = arg.value;
  }

  std::vector<std::int32_t> seq;
  try {
    seq.resize(static_cast<std::size_t>(count));
  } catch (const std::exception&) {  // bad_alloc, or length_error past max_size()
    return fail(exit_failure, "cannot allocate " + std::to_string(count) + " values");
  }
  std::iota(seq.begin(), seq.end(), 1);

  errno = 0;
  if (!list("Raw: \n", seq)) return write_failed(errno);

  try {
    sequence_algorithms::shuffling(seq.begin(), seq.end());
  } catch (const std::exception& e) {
    return fail(exit_failure, std::string("cannot read the system random source: ") + e.what());
  }
  if (!list("Shuffle: \n", seq)) return write_failed(errno);

  sequence_algorithms::isort(seq.begin(), seq.end());
  if (!list("Sorted: \n", seq)) return write_failed(errno);
  return 0;
}
