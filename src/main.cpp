// SPDX-License-Identifier: BSL-1.0
// shuffle_sort [count]: lists 1 ... count, shuffles it, lists it, sorts it
// back and lists it again.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <numeric>
#include <span>
#include <string_view>

#include "count.hpp"
#include "sequence_algorithms.hpp"

namespace {

constexpr std::int32_t default_count = 128;
constexpr int values_per_line = 16;

// Standard output's buffer (see output_buffer_bytes).
char output_buffer[output_buffer_bytes];

// Exit statuses besides 0.
constexpr int exit_failure = 1;  // the run could not be carried out
constexpr int exit_usage = 2;    // the count is not one the program accepts

// Prints "shuffle_sort: <what><detail>" on standard error and returns
// `status`. It allocates nothing, so that it still works when memory is
// what ran out.
int fail(int status, const char* what, std::string_view detail = "") {
  std::fprintf(stderr, "shuffle_sort: %s%.*s\n", what, static_cast<int>(detail.size()),
               detail.data());
  return status;
}

// Reports standard output that could not be written, with the system's reason.
int write_failed(int err) {
  if (err == 0) return fail(exit_failure, "write error");
  return fail(exit_failure, "write error: ", std::strerror(err));
}

// Writes a label and a listing; false if standard output failed.
bool list(const char* label, std::span<const std::int32_t> seq) {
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
      return fail(exit_usage, "count must be between 0 and 2147483647: ", arg.text);
    }
    if (arg.state == count_arg::valid) count = arg.value;
  }

  // Allocated by malloc, which reports failure without an exception. Under
  // a tight limit on memory the C++ runtime may have found no room at
  // start-up for the reserve it throws bad_alloc from once memory has run
  // out, and then any bad_alloc, even inside operator new's nothrow form,
  // ends the process in std::terminate.
  const auto n = static_cast<std::size_t>(count);
  const std::unique_ptr<std::int32_t[], decltype(&std::free)> storage(
      static_cast<std::int32_t*>(
          n <= SIZE_MAX / sizeof(std::int32_t)
              ? std::malloc(std::max<std::size_t>(n, 1) * sizeof(std::int32_t))
              : nullptr),
      &std::free);
  if (!storage) {
    std::fprintf(stderr, "shuffle_sort: cannot allocate %lld values\n",
                 static_cast<long long>(count));
    return exit_failure;
  }
  const std::span<std::int32_t> seq(storage.get(), n);
  std::iota(seq.begin(), seq.end(), 1);

  errno = 0;
  if (!list("Raw: \n", seq)) return write_failed(errno);

  try {
    sequence_algorithms::shuffling(seq.begin(), seq.end());
  } catch (const std::exception& e) {
    return fail(exit_failure, "cannot read the system random source: ", e.what());
  }
  if (!list("Shuffle: \n", seq)) return write_failed(errno);

  sequence_algorithms::isort(seq.begin(), seq.end());
  if (!list("Sorted: \n", seq)) return write_failed(errno);
  return 0;
}
