// SPDX-License-Identifier: BSL-1.0
// The listing against the plain ways to write a sequence: each lister's
// bytes are checked against printf's before it is timed.
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bench.hpp"
#include "count.hpp"

namespace bench {
namespace {

using value = std::int32_t;
constexpr int per_line = 16;  // as the program lists

struct sink {
  std::ostream& stream;
  std::FILE* file;
};

using list_fn = void (*)(sink&, const value*, const value*);

void stream_loop(sink& out, const value* b, const value* e) {
  for (std::ptrdiff_t p = 0; b + p != e; ++p) {
    out.stream << b[p] << " \n"[(p + 1) % per_line == 0];
  }
  out.stream << '\n' << std::flush;
}

// The plain fast way: std::to_chars into a buffer of the size the program
// gives standard output, written by fwrite.
void to_chars_fwrite(sink& out, const value* b, const value* e) {
  constexpr std::size_t buffer_bytes = output_buffer_bytes;
  constexpr std::ptrdiff_t widest = 12;  // "-2147483648" and a separator
  std::array<char, buffer_bytes> buffer;
  char* const end = buffer.data() + buffer.size();
  char* p = buffer.data();
  for (std::ptrdiff_t i = 0; b + i != e; ++i) {
    p = std::to_chars(p, end, b[i]).ptr;
    *p++ = " \n"[(i + 1) % per_line == 0];
    if (end - p < widest) {
      std::fwrite(buffer.data(), 1, static_cast<std::size_t>(p - buffer.data()), out.file);
      p = buffer.data();
    }
  }
  *p++ = '\n';
  std::fwrite(buffer.data(), 1, static_cast<std::size_t>(p - buffer.data()), out.file);
  std::fflush(out.file);
}

struct lister {
  const char* name;
  list_fn run;
};
const lister listers[] = {
    {"displaying",
     [](sink& out, const value* b, const value* e) { sa::displaying(out.stream, b, e, per_line); }},
    {"cout_loop", stream_loop},
    {"to_chars_fwrite", to_chars_fwrite},
};

// What printf makes of v, in the listing's layout: the bytes every lister
// must write. Made once per size.
const std::string& expected_listing(const std::vector<value>& v) {
  static std::map<std::size_t, std::string> made;
  auto [it, fresh] = made.try_emplace(v.size());
  if (fresh) {
    std::string& s = it->second;
    char text[16];
    for (std::size_t i = 0; i < v.size(); ++i) {
      const int length =
          std::snprintf(text, sizeof text, "%d%c", v[i], " \n"[(i + 1) % per_line == 0]);
      s.append(text, static_cast<std::size_t>(length));
    }
    s += '\n';
  }
  return it->second;
}

// The listing's bytes, written through both of a sink's outputs.
std::optional<std::string> listed(list_fn run, const std::vector<value>& v) {
  std::ostringstream stream;
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return std::nullopt;
  sink out{stream, file};
  run(out, v.data(), v.data() + v.size());
  std::string text = stream.str();
  std::rewind(file);
  char chunk[1 << 12];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;)
    text.append(chunk, got);
  std::fclose(file);
  return text;
}

void bm_list(benchmark::State& st, list_fn run, std::size_t n) {
  // What the program lists: 1 ... n in a random order.
  std::vector<std::vector<value>> inputs(rotation(n * sizeof(value)), std::vector<value>(n));
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::iota(inputs[k].begin(), inputs[k].end(), 1);
    std::shuffle(inputs[k].begin(), inputs[k].end(), std::mt19937_64(seed_of(k)));
  }
  if (listed(run, inputs[0]) != expected_listing(inputs[0])) {
    return fail(st, "listing differs from printf's");
  }
  sink out{std::cout, stdout};
  std::size_t k = 0;
  for (auto _ : st) {
    const auto& v = inputs[k];
    timed(st, [&] { run(out, v.data(), v.data() + v.size()); });
    k = k + 1 == inputs.size() ? 0 : k + 1;
  }
  if (!std::cout || std::ferror(stdout)) fail(st, "standard output failed");
  st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(n));
}

}  // namespace

void register_listings(const std::vector<std::size_t>& sizes) {
  for (const auto& l : listers) {
    for (const std::size_t n : sizes) {
      if (n > 10'000'000) continue;
      const std::string name = std::string("list/") + l.name + "/" + std::to_string(n);
      timed_case(name, bm_list, l.run, n);
    }
  }
}

}  // namespace bench
