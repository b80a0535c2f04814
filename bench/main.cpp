// SPDX-License-Identifier: BSL-1.0
// Benchmarks of the sort, the listing and the shuffle against their peers,
// all in one run. Each case checks its results, and a failed check makes
// the run exit non-zero. The run's JSON (--benchmark_out) is rendered into
// tables by bench/render.py.
//
// Standard output goes to /dev/null so that the listing cases write through
// std::cout as the program does; the reports go to standard error.
//
// Extra flag:
//   --huge          adds 10^8 elements to the shuffled int32 sorts
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "bench.hpp"

namespace {

// The compiler and the standard library this benchmark was built with.
std::string toolchain() {
  std::string s;
#if defined(__clang__)
  s = "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
      std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  s = "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
      std::to_string(__GNUC_PATCHLEVEL__);
#endif
#if defined(_LIBCPP_VERSION)
  s += " + libc++ " + std::to_string(_LIBCPP_VERSION / 10000) + "." +
       std::to_string(_LIBCPP_VERSION / 100 % 100) + "." + std::to_string(_LIBCPP_VERSION % 100);
#elif defined(_GLIBCXX_RELEASE)
  s += " + libstdc++ " + std::to_string(_GLIBCXX_RELEASE);
#endif
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool huge = false;
  std::erase_if(args, [&](char* a) {
    huge = huge || std::string(a) == "--huge";
    return std::string(a) == "--huge";
  });
  // Repetitions in random order unless told otherwise: the machine's noise
  // then falls on every contender alike, and the fastest repetition counts.
  std::string reps = "--benchmark_repetitions=5";
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  bool has_reps = false;
  for (char* a : args) has_reps = has_reps || std::string(a).starts_with("--benchmark_repetitions");
  if (!has_reps) args.insert(args.begin() + 1, {reps.data(), interleave.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  std::vector<std::size_t> sizes{1'000, 10'000, 100'000, 1'000'000, 10'000'000};
  std::vector<std::size_t> sort_sizes = sizes;
  if (huge) sort_sizes.push_back(100'000'000);
  bench::register_sorts(sort_sizes);
  bench::register_forms();
  bench::register_adversary();
  bench::register_listings(sizes);
  bench::register_shuffles(sizes);
  benchmark::AddCustomContext("toolchain", toolchain());

  if (std::freopen("/dev/null", "w", stdout) == nullptr) {
    std::perror("/dev/null");
    return 1;
  }
  // Standard output gets the buffer the program gives it, for every
  // listing contender alike.
  static char output_buffer[std::size_t{64} * 1024];
  std::setvbuf(stdout, output_buffer, _IOFBF, sizeof output_buffer);
  benchmark::ConsoleReporter reporter;
  reporter.SetOutputStream(&std::cerr);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (bench::failed) std::fputs("\nA result check failed.\n", stderr);
  return bench::failed ? 1 : 0;
}
