// SPDX-License-Identifier: BSL-1.0
// The program run as a separate process: its bytes, its errors, its status.
#include <fcntl.h>
#include <gtest/gtest.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support.hpp"

namespace {

struct outcome {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or -1 when killed by a signal
  int signal = 0;
};

struct run_options {
  std::string stdout_path;          // instead of a capture file
  bool close_stdout_early = false;  // a reader that goes away at once
  bool ignore_sigpipe = false;
  long address_limit_kib = 0;    // ulimit -v
  long stack_limit_kib = 0;      // ulimit -s, natively only
  long file_size_limit = 0;      // bytes; ulimit -f, with SIGXFSZ ignored
  std::string preload;           // LD_PRELOAD
  std::vector<std::string> env;  // NAME=value, for the program
};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Runs the program with `args` (no shell involved, so any bytes pass as
// they are) and collects what it wrote.
outcome run(const std::vector<std::string>& args, const run_options& opt = {}) {
  char out_name[] = "/tmp/shuffle_sort_out_XXXXXX";
  char err_name[] = "/tmp/shuffle_sort_err_XXXXXX";
  const int out_fd = mkstemp(out_name);
  const int err_fd = mkstemp(err_name);
  int pipe_fds[2] = {-1, -1};
  if (opt.close_stdout_early && pipe(pipe_fds) != 0) std::abort();

  const pid_t pid = fork();
  if (pid == 0) {
    signal(SIGPIPE, opt.ignore_sigpipe ? SIG_IGN : SIG_DFL);
    if (opt.file_size_limit != 0) {
      // With SIGXFSZ ignored, a write past the limit fails instead of
      // killing the program.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(opt.file_size_limit),
                         static_cast<rlim_t>(opt.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    if (opt.close_stdout_early) {
      dup2(pipe_fds[1], 1);
      close(pipe_fds[0]);
    } else if (!opt.stdout_path.empty()) {
      dup2(open(opt.stdout_path.c_str(), O_WRONLY), 1);
    } else {
      dup2(out_fd, 1);
    }
    dup2(err_fd, 2);
    // Under a cross build, the program runs through the emulator.
    std::vector<std::string> argv_s{SHUFFLE_SORT_EMULATOR};
    std::erase(argv_s, "");
    const bool emulated = !argv_s.empty();
    std::vector<std::string> env = opt.env;
    if (!opt.preload.empty()) env.push_back("LD_PRELOAD=" + opt.preload);
    if (emulated) {
      // qemu-user hands these to the program alone: a preload set for qemu
      // itself would be loaded into the emulator.
      std::string guest_env;
      for (const auto& e : env) guest_env += (guest_env.empty() ? "" : ",") + e;
      if (!guest_env.empty()) setenv("QEMU_SET_ENV", guest_env.c_str(), 1);
    } else {
      for (auto& e : env) putenv(e.data());
    }
    argv_s.push_back(SHUFFLE_SORT_PROGRAM);
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::string limits;
    if (opt.address_limit_kib != 0) {
      limits += "ulimit -v " + std::to_string(opt.address_limit_kib) + " && ";
    }
    if (opt.stack_limit_kib != 0) {
      limits += "ulimit -s " + std::to_string(opt.stack_limit_kib) + " && ";
    }
    if (!limits.empty()) {
      const std::string limit = limits + "exec \"$0\" \"$@\"";
      std::vector<char*> sh{const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                            const_cast<char*>(limit.c_str())};
      sh.insert(sh.end(), argv.begin(), argv.end());
      execv("/bin/sh", sh.data());
    } else {
      execvp(argv[0], argv.data());
    }
    _exit(127);
  }
  if (opt.close_stdout_early) {
    close(pipe_fds[0]);
    close(pipe_fds[1]);
  }
  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  outcome r;
  r.out = slurp(out_name);
  r.err = slurp(err_name);
  if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  close(out_fd);
  close(err_fd);
  unlink(out_name);
  unlink(err_name);
  return r;
}

// Splits the three labelled listings; fails the test when the labels are
// not where they belong.
struct sections {
  std::string raw, shuffled, sorted;
};
sections split(const std::string& out) {
  const std::string labels[] = {"Raw: \n", "Shuffle: \n", "Sorted: \n"};
  const auto a = out.find(labels[1]);
  const auto b = out.find(labels[2]);
  EXPECT_EQ(out.rfind(labels[0], 0), 0u);
  EXPECT_NE(a, std::string::npos);
  EXPECT_NE(b, std::string::npos);
  if (a == std::string::npos || b == std::string::npos) return {};
  return {out.substr(labels[0].size(), a - labels[0].size()),
          out.substr(a + labels[1].size(), b - a - labels[1].size()),
          out.substr(b + labels[2].size())};
}

std::vector<long> values_of(const std::string& text) {
  std::istringstream in(text);
  std::vector<long> v;
  for (long x; in >> x;) v.push_back(x);
  return v;
}

// A normal run with this many values: the raw and sorted listings exactly,
// the shuffled one the same values in the same layout, nothing on stderr.
void expect_run_of(const std::vector<std::string>& args, long count, const run_options& opt = {}) {
  const outcome r = run(args, opt);
  const std::string what = args.empty() ? "no argument" : '"' + args[0] + '"';
  ASSERT_EQ(r.status, 0) << what << " signal " << r.signal << ' ' << r.err;
  EXPECT_EQ(r.err, "") << what;
  const sections s = split(r.out);
  EXPECT_EQ(s.raw, support::layout(support::sequence<long>(static_cast<std::size_t>(count)), 16))
      << what;
  EXPECT_EQ(s.sorted, s.raw) << what;
  auto shuffled = values_of(s.shuffled);
  EXPECT_EQ(s.shuffled, support::layout(shuffled, 16)) << what;
  std::sort(shuffled.begin(), shuffled.end());
  EXPECT_EQ(shuffled, support::sequence<long>(static_cast<std::size_t>(count))) << what;
}

TEST(Program, CountsAndLayouts) {
  struct row {
    std::vector<std::string> args;
    long count;
  };
  const row rows[] = {
      {{}, 128},
      {{"20"}, 20},
      {{"0"}, 0},
      {{"1"}, 1},
      {{"16"}, 16},
      {{"17"}, 17},
      {{"32"}, 32},
      {{"128"}, 128},
      {{"33"}, 33},
      {{"1000"}, 1000},
      {{"abc"}, 128},
      {{""}, 128},
      {{"+"}, 128},
      {{" \t42"}, 42},
      {{"+7"}, 7},
      {{"20abc"}, 20},
      {{"007"}, 7},
      {{"-0"}, 0},
      {{"20", "5"}, 20},
      {{"abc", "5"}, 128},
      {{"3", "-5", "x"}, 3},
      {{"100000"}, 100000},
  };
  for (const auto& r : rows) expect_run_of(r.args, r.count);
}

// The whole output of two runs, byte for byte.
TEST(Program, ExactBytes) {
  const outcome twenty = run({"20"});
  const std::string raw =
      "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16\n"
      "17 18 19 20 \n";
  ASSERT_GT(twenty.out.size(), 2 * raw.size());
  EXPECT_EQ(twenty.out.substr(0, 6 + raw.size()), "Raw: \n" + raw);
  EXPECT_EQ(twenty.out.substr(twenty.out.size() - 9 - raw.size()), "Sorted: \n" + raw);

  EXPECT_EQ(run({"0"}).out, "Raw: \n\nShuffle: \n\nSorted: \n\n");
  EXPECT_EQ(run({"1"}).out, "Raw: \n1 \nShuffle: \n1 \nSorted: \n1 \n");
}

TEST(Program, RejectsCountsOutOfRange) {
  for (const char* arg : {"-1", "-5", "2147483648", "-2147483648", "-2147483649", "+2147483648",
                          "99999999999999999999999", " -7 apples"}) {
    const outcome r = run({arg});
    std::string number = arg;
    number.erase(0, number.find_first_not_of(' '));
    number = number.substr(0, number.find(' '));
    EXPECT_EQ(r.status, 2) << arg;
    EXPECT_EQ(r.out, "") << arg;
    EXPECT_EQ(r.err, "shuffle_sort: count must be between 0 and 2147483647: " + number + "\n")
        << arg;
  }
}

#ifndef SHUFFLE_SORT_SANITIZED
TEST(Program, ReportsAnAllocationThatFails) {
  for (const char* arg : {"2000000000", "2147483647"}) {
    run_options opt;
    opt.address_limit_kib = 400 * 1024;
    const outcome r = run({arg}, opt);
    EXPECT_EQ(r.status, 1) << arg;
    EXPECT_EQ(r.signal, 0) << arg;
    EXPECT_EQ(r.out, "") << arg;
    EXPECT_EQ(r.err, "shuffle_sort: cannot allocate " + std::string(arg) + " values\n");
  }
}
#endif

// Under any limit on its address space at which it can be loaded, the
// program either succeeds or reports that it cannot allocate: it never dies
// by a signal. Just above the smallest limit at which the loader gets it
// running, the C++ runtime has no room for its reserve of memory for
// exceptions either, so that one bad_alloc thrown anywhere would end in
// std::terminate. The test finds that edge on the machine it runs on: the
// loader's failures (status 127) below it, the program's own outcomes
// above. It then steps through the limits just above the edge a page at a
// time, and on to a limit at which the program succeeds in wider steps.
TEST(Program, AnyMemoryLimitEndsInSuccessOrAReport) {
  const std::string emulator[] = {SHUFFLE_SORT_EMULATOR};
  if (!emulator[0].empty()) {
    GTEST_SKIP() << "under emulation the limit would hold the emulator";
  }
#ifdef SHUFFLE_SORT_SANITIZED
  GTEST_SKIP() << "a sanitizer's runtime reserves far more address space than any limit here";
#endif
  const char* const count = "100000";
  const std::string expected = [&] {
    const outcome free_run = run({count});
    EXPECT_EQ(free_run.status, 0);
    return free_run.out;
  }();
  const auto at = [&](long kib) {
    run_options opt;
    opt.address_limit_kib = kib;
    return run({count}, opt);
  };
  const auto loader_failed = [](const outcome& o) { return o.status == 127; };

  constexpr long ample = 64 * 1024;  // KiB, for this count
  ASSERT_EQ(at(ample).status, 0) << "no success even at " << ample << " KiB";
  long low = ample;
  long high = ample;
  while (low > 256 && !loader_failed(at(low))) low /= 2;
  ASSERT_TRUE(loader_failed(at(low))) << "the loader never failed, down to " << low << " KiB";
  while (high - low > 1) {  // loader_failed at low, not at high
    const long mid = low + (high - low) / 2;
    (loader_failed(at(mid)) ? low : high) = mid;
  }
  const long edge = high;  // the smallest limit that the loader passes

  // Returns the run's status.
  const auto check = [&](long kib) {
    const outcome o = at(kib);
    if (loader_failed(o)) return o.status;
    const std::string what = std::to_string(kib) + " KiB";
    if (o.signal != 0 || (o.status != 0 && o.status != 1)) {
      ADD_FAILURE() << what << ": signal " << o.signal << ", status " << o.status << ", " << o.err;
    } else if (o.status == 1) {
      EXPECT_EQ(o.out, "") << what;
      EXPECT_EQ(o.err, "shuffle_sort: cannot allocate " + std::string(count) + " values\n") << what;
    } else {
      EXPECT_EQ(o.err, "") << what;
      const sections s = split(o.out);
      EXPECT_EQ(o.out.size(), expected.size()) << what;
      EXPECT_EQ(s.raw, split(expected).raw) << what;
      EXPECT_EQ(s.sorted, s.raw) << what;
    }
    return o.status;
  };
  constexpr long page = 4;
  for (long kib = edge - 16 * page; kib <= edge + 128 * page; kib += page) check(kib);
  int succeeded = 0;
  for (long kib = edge + 128 * page; succeeded < 3; kib += 32 * page) {
    if (check(kib) == 0) ++succeeded;
    ASSERT_LT(kib, ample) << "no success below " << ample << " KiB";
  }
}

TEST(Program, ReportsOutputThatCannotBeWritten) {
  run_options full;
  full.stdout_path = "/dev/full";
  // A file that can take the first two listings but not all of the sorted
  // one, so that only the last listing's write fails.
  const std::size_t one = support::layout(support::sequence<long>(100000), 16).size();
  run_options limited;
  limited.file_size_limit =
      static_cast<long>(std::string("Raw: \nShuffle: \nSorted: \n").size() + 2 * one + one / 2);
  struct row {
    const char* arg;
    run_options opt;
    std::string reason;
    std::string last_label;  // the last label that reached the output
  };
  const row rows[] = {
      {"20", full, "No space left on device", ""},
      {"0", full, "No space left on device", ""},
      {"100000", full, "No space left on device", ""},
      {"100000", limited, "File too large", "Sorted: \n"},
  };
  for (const auto& r : rows) {
    const outcome o = run({r.arg}, r.opt);
    EXPECT_EQ(o.status, 1) << r.arg << ' ' << r.reason;
    EXPECT_EQ(o.err, "shuffle_sort: write error: " + r.reason + "\n") << r.arg;
    if (!r.last_label.empty()) {
      EXPECT_NE(o.out.find(r.last_label), std::string::npos) << r.arg << ' ' << r.reason;
      EXPECT_EQ(o.out.size(), static_cast<std::size_t>(r.opt.file_size_limit)) << r.arg;
    }
  }
}

// A reader that leaves ends the program as it ends any filter: by SIGPIPE,
// silently; where SIGPIPE is ignored, by a reported write error.
TEST(Program, ReaderThatGoesAway) {
  run_options opt;
  opt.close_stdout_early = true;
  const outcome killed = run({"100000"}, opt);
  EXPECT_EQ(killed.signal, SIGPIPE);
  EXPECT_EQ(killed.err, "");

  opt.ignore_sigpipe = true;
  const outcome reported = run({"100000"}, opt);
  EXPECT_EQ(reported.status, 1);
  EXPECT_EQ(reported.err, "shuffle_sort: write error: Broken pipe\n");
}

// The program run with the random source failing: getentropy, getrandom
// and the random devices refused through the C library (the preloaded
// failing_random_source.c). Some libraries draw where nothing can refuse
// them; `unprovokable` then says where, judged from what the run reached for.
struct random_failure {
  outcome run;
  std::string calls;         // what the library asked the C library for, a line each
  std::string unprovokable;  // empty when the failure was provoked
};

#ifdef __GLIBCXX__
constexpr bool libstdcxx = true;
#else
constexpr bool libstdcxx = false;
#endif

// Whether this processor has RDSEED or RDRAND.
bool cpu_random_instructions() {
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  const bool rdrand = __get_cpuid(1, &a, &b, &c, &d) && (c & bit_RDRND) != 0;
  const bool rdseed = __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & bit_RDSEED) != 0;
  return rdrand || rdseed;
#else
  return false;
#endif
}

random_failure run_without_random_source(const std::vector<std::string>& args) {
  char log_name[] = "/tmp/shuffle_sort_random_XXXXXX";
  close(mkstemp(log_name));
  run_options opt;
  opt.preload = SHUFFLE_SORT_FAILING_RANDOM_SOURCE;
  opt.env.push_back(std::string("SHUFFLE_SORT_RANDOM_LOG=") + log_name);
  random_failure f{run(args, opt), slurp(log_name), {}};
  unlink(log_name);
  if (f.run.status != 0) return f;
  if (f.calls.find("arc4random") != std::string::npos) {
    f.unprovokable =
        "this build's std::random_device draws from the C library's arc4random, which has no "
        "way to fail: glibc ends the process (SIGABRT) when it finds no random source";
  }
  if (libstdcxx && f.calls.empty() && cpu_random_instructions()) {
    f.unprovokable =
        "libstdc++'s std::random_device draws from the processor's RDSEED or RDRAND "
        "instruction here, which nothing outside the processor can make fail";
  }
  return f;
}

TEST(Program, ReportsARandomSourceThatFails) {
  const random_failure f = run_without_random_source({"20"});
  if (!f.unprovokable.empty()) GTEST_SKIP() << f.unprovokable;
  const outcome& r = f.run;
  EXPECT_EQ(r.status, 1) << "refused: " << f.calls;
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err.rfind("shuffle_sort: cannot read the system random source: ", 0), 0u) << r.err;
  EXPECT_GT(r.err.size(),
            std::string("shuffle_sort: cannot read the system random source: \n").size())
      << "no reason given";
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
  EXPECT_EQ(r.out, "Raw: \n" + support::layout(support::sequence<long>(20), 16));
}

// The program on a small stack, at a count large enough for every path of
// the algorithms: no frame of its own may need much of it.
TEST(Program, RunsOnASmallStack) {
  const std::string emulator[] = {SHUFFLE_SORT_EMULATOR};
  if (!emulator[0].empty()) {
    GTEST_SKIP() << "qemu-user maps at least 32 pages of stack for the program, more than "
                    "this test allows, whatever limit it is given";
  }
  run_options opt;
  opt.stack_limit_kib = 64;
  expect_run_of({"100000"}, 100000, opt);
}

// The manual page lists the error lines the program prints; each line the
// program prints must be one of them, and each of them must be printed.
TEST(Program, ErrorLinesAreTheManualPages) {
  std::ifstream manual(SHUFFLE_SORT_MANUAL);
  ASSERT_TRUE(manual) << SHUFFLE_SORT_MANUAL;
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> forms;  // the literal parts between placeholders
  for (std::string line; std::getline(manual, line);) {
    if (line.rfind(".B shuffle_sort: ", 0) != 0) continue;
    std::string text = line.substr(3);
    texts.push_back(text);
    std::vector<std::string> parts{""};
    for (std::size_t i = 0; i < text.size();) {
      if (text.compare(i, 3, "\\fI") == 0) {
        i = text.find("\\fP", i) + 3;
        parts.emplace_back();
      } else {
        parts.back() += text[i++];
      }
    }
    forms.push_back(parts);
  }
  // Whether `line` is the literal parts in order, each placeholder standing
  // for some text.
  const auto matches = [](const std::string& line, const std::vector<std::string>& parts) {
    if (line.rfind(parts.front(), 0) != 0) return false;
    std::size_t at = parts.front().size();
    for (std::size_t k = 1; k < parts.size(); ++k) {
      const bool last = k + 1 == parts.size();
      const std::size_t found =
          last ? line.size() - std::min(line.size(), parts[k].size()) : line.find(parts[k], at + 1);
      if (found == std::string::npos || found <= at ||
          line.compare(found, parts[k].size(), parts[k]) != 0) {
        return false;
      }
      at = found + parts[k].size();
    }
    return at == line.size();
  };
  ASSERT_EQ(forms.size(), 4u);

  std::vector<outcome> errors{run({"-5"})};
  run_options full;
  full.stdout_path = "/dev/full";
  errors.push_back(run({"3"}, full));
#ifndef SHUFFLE_SORT_SANITIZED
  run_options small;
  small.address_limit_kib = 400 * 1024;
  errors.push_back(run({"2000000000"}, small));
#endif
  const random_failure no_random = run_without_random_source({"3"});
  if (no_random.unprovokable.empty()) errors.push_back(no_random.run);
  std::vector<bool> printed(forms.size());
  for (const auto& e : errors) {
    ASSERT_FALSE(e.err.empty());
    const std::string line = e.err.substr(0, e.err.size() - 1);
    bool known = false;
    for (std::size_t f = 0; f < forms.size(); ++f) {
      if (matches(line, forms[f])) known = printed[f] = true;
    }
    EXPECT_TRUE(known) << "not in the manual: " << line;
  }
  for (std::size_t f = 0; f < forms.size(); ++f) {
#ifdef SHUFFLE_SORT_SANITIZED
    if (texts[f].find("allocate") != std::string::npos) continue;
#endif
    if (!no_random.unprovokable.empty() && texts[f].find("random") != std::string::npos) {
      // The failure cannot be provoked here, so the line is checked in the
      // program itself: the message it prints after "shuffle_sort: " and
      // before the reason is one of its strings.
      const std::string program = slurp(SHUFFLE_SORT_PROGRAM);
      const std::string prefix = "shuffle_sort: ";
      ASSERT_EQ(forms[f].size(), 2u) << texts[f];
      ASSERT_EQ(forms[f].front().rfind(prefix, 0), 0u) << texts[f];
      const std::string message = forms[f].front().substr(prefix.size()) + '\0';
      EXPECT_NE(program.find(message), std::string::npos) << "not in the program: " << texts[f];
      continue;
    }
    EXPECT_TRUE(printed[f]) << "never printed: " << texts[f];
  }
}

}  // namespace
