// SPDX-License-Identifier: BSL-1.0
// Fuzzes both sorts. Each input picks a key type, a comparison (orders, and
// relations that are not orders), a kernel set among those the machine runs
// and how many distinct keys there are, then gives the keys' bytes.
// - Under an order, isort must give std::sort's keys and insert_sort
//   std::stable_sort's elements; floating-point keys under `<` and `>` must
//   give the scalar set's bits: the numbers in order, then the NaNs.
// - Under a relation that is not an order, both must keep every element and
//   stay within their bounds on comparisons: 30 n log2 n for isort, one per
//   pair for insert_sort.
// The address sanitizer catches any access outside the range.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "sequence_algorithms.hpp"

namespace {

namespace sad = sequence_algorithms::detail;

struct record {
  std::int32_t key;
  std::int32_t tag;  // position in the input, not compared
  friend bool operator<(const record& a, const record& b) { return a.key < b.key; }
  friend bool operator>(const record& a, const record& b) { return b < a; }
  friend bool operator==(const record& a, const record& b) = default;
};

// The comparisons an input may pick. The first four are orders.
enum class relation : std::uint8_t {
  less,        // the default form: the kernel sets' own code for plain keys
  greater,     // std::greater<>
  lambda,      // a lambda's `<`: the generic code
  projection,  // on records, &record::key; on other keys, the lambda's `<`
  less_equal,  // `<=`, which is no strict order
  always_true,
  always_false,
  coin_toss,  // a seeded coin for each call
  count
};
constexpr bool is_order(relation r) {
  return r <= relation::projection;
}

// Reads the input front to back; past its end it yields zeros.
struct reader {
  const std::uint8_t* at;
  const std::uint8_t* end;
  std::uint8_t byte() { return at == end ? 0 : *at++; }
  std::size_t left() const { return static_cast<std::size_t>(end - at); }
};

template <class T>
constexpr bool is_float = std::is_floating_point_v<T>;

// One key of type T from the input, folded onto `distinct` values when
// distinct is not zero.
template <class T>
T read_key(reader& in, unsigned distinct, std::int32_t position) {
  if constexpr (std::is_same_v<T, std::string>) {
    const unsigned v = in.byte();
    const unsigned folded = distinct != 0 ? v % distinct : v;
    // Short strings sharing prefixes, so comparisons go past the first
    // byte; short enough that no string allocates.
    std::string key(folded % 5, 'a');
    key.push_back(static_cast<char>('a' + folded / 5 % 26));
    return key;
  } else if constexpr (std::is_same_v<T, record>) {
    std::int32_t key = static_cast<std::int8_t>(in.byte());
    if (distinct != 0) key %= static_cast<std::int32_t>(distinct);
    return {key, position};
  } else {
    using U = std::conditional_t<
        sizeof(T) == 1, std::uint8_t,
        std::conditional_t<sizeof(T) == 2, std::uint16_t,
                           std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
    U bits = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i) bits = static_cast<U>(bits << 8 | in.byte());
    if (distinct != 0) {
      if constexpr (is_float<T>) {
        // A few values, specials among them: NaNs of both signs, infinities
        // and both zeros.
        constexpr T inf = std::numeric_limits<T>::infinity();
        const T nan = std::numeric_limits<T>::quiet_NaN();
        const T values[] = {T{0}, -T{0}, T{1}, T{-1}, inf, -inf, nan, -nan, T{2.5}, T{-0.5}};
        return values[bits % std::min<unsigned>(distinct, std::size(values))];
      } else {
        bits = static_cast<U>(bits % distinct);
      }
    }
    return std::bit_cast<T>(bits);
  }
}

// A total order on the values, to check that a result is a permutation of
// the input whatever the relation: bits for floating point.
template <class T>
bool total_less(const T& a, const T& b) {
  if constexpr (is_float<T>) {
    using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
    return std::bit_cast<U>(a) < std::bit_cast<U>(b);
  } else {
    return a < b;
  }
}

// Whether `got` holds the elements of `input`, each once. A record's tag is
// its position in the input, which makes the check linear.
template <class T>
bool same_elements(std::vector<T> got, std::vector<T> input) {
  if constexpr (std::is_same_v<T, record>) {
    if (got.size() != input.size()) return false;
    std::vector<bool> seen(got.size());
    for (const record& r : got) {
      const auto at = static_cast<std::size_t>(r.tag);
      if (at >= seen.size() || seen[at] || input[at].key != r.key) return false;
      seen[at] = true;
    }
    return true;
  } else {
    std::sort(got.begin(), got.end(), total_less<T>);
    std::sort(input.begin(), input.end(), total_less<T>);
    return std::equal(
        got.begin(), got.end(), input.begin(), input.end(),
        [](const T& x, const T& y) { return !total_less(x, y) && !total_less(y, x); });
  }
}

void check(bool ok) {
  if (!ok) std::abort();
}

// Sorts with kernel set K under relation r and checks the outcome.
template <class K, class T>
void sort_and_check(const std::vector<T>& input, relation r, std::uint32_t coin_seed) {
  const std::size_t n = input.size();
  long long calls = 0;
  std::uint32_t coin = coin_seed | 1;
  const auto broken = [&](const T& a, const T& b) {
    ++calls;
    switch (r) {
      case relation::less_equal:
        return !(b < a);
      case relation::always_true:
        return true;
      case relation::always_false:
        return false;
      default:
        coin ^= coin << 13;  // xorshift32
        coin ^= coin >> 17;
        coin ^= coin << 5;
        return (coin & 1) != 0;
    }
  };
  const auto lambda_less = [](const T& a, const T& b) { return a < b; };

  // insert_sort is quadratic: a prefix keeps each input quick, and still
  // reaches past the 32 keys that isort hands it.
  constexpr std::size_t insertion_prefix = 80;
  const std::vector<T> head(
      input.begin(), input.begin() + static_cast<std::ptrdiff_t>(std::min(n, insertion_prefix)));
  std::vector<T> sorted = input;
  std::vector<T> inserted = head;

  if (!is_order(r)) {
    sad::sort_with<K>(sorted, broken);
    check(same_elements(sorted, input));
    check(n < 2 || static_cast<double>(calls) <=
                       30 * static_cast<double>(n) * std::log2(static_cast<double>(n)));
    calls = 0;
    sad::insert_sort_with<K>(inserted, broken);
    check(same_elements(inserted, head));
    check(static_cast<std::size_t>(calls) <=
          head.size() * (head.size() - (head.empty() ? 0 : 1)) / 2);
    return;
  }

  if (r == relation::less) {
    sad::sort_with<K>(sorted);
    sad::insert_sort_with<K>(inserted);
  } else if (r == relation::greater) {
    sad::sort_with<K>(sorted, std::greater<>{});
    sad::insert_sort_with<K>(inserted, std::greater<>{});
  } else if constexpr (std::is_same_v<T, record>) {
    if (r == relation::projection) {
      sad::sort_with<K>(sorted, {}, &record::key);
      sad::insert_sort_with<K>(inserted, {}, &record::key);
    } else {
      sad::sort_with<K>(sorted, lambda_less);
      sad::insert_sort_with<K>(inserted, lambda_less);
    }
  } else {
    sad::sort_with<K>(sorted, lambda_less);
    sad::insert_sort_with<K>(inserted, lambda_less);
  }
  // Where equal keys can differ (records by their tags, -0 and +0, NaNs),
  // the comparisons with std::sort below would not show a lost element.
  if constexpr (is_float<T> || std::is_same_v<T, record>) check(same_elements(sorted, input));
  if constexpr (is_float<T>) check(same_elements(inserted, head));

  if constexpr (is_float<T>) {
    if (r == relation::less || r == relation::greater) {
      // The numbers in order, then every NaN; each kernel set gives the
      // scalar set's bits exactly.
      const auto is_nan = [](T x) { return std::isnan(x); };
      const auto numbers_end = std::find_if(sorted.begin(), sorted.end(), is_nan);
      check(std::all_of(numbers_end, sorted.end(), is_nan));
      check(r == relation::less ? std::is_sorted(sorted.begin(), numbers_end)
                                : std::is_sorted(sorted.begin(), numbers_end, std::greater<>{}));
      std::vector<T> scalar = input;
      std::vector<T> scalar_head = head;
      if (r == relation::less) {
        sad::sort_with<sad::scalar_kernels>(scalar);
        sad::insert_sort_with<sad::scalar_kernels>(scalar_head);
      } else {
        sad::sort_with<sad::scalar_kernels>(scalar, std::greater<>{});
        sad::insert_sort_with<sad::scalar_kernels>(scalar_head, std::greater<>{});
      }
      const auto same_bits = [](const std::vector<T>& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                          [](T x, T y) { return !total_less(x, y) && !total_less(y, x); });
      };
      check(same_bits(sorted, scalar));
      check(same_bits(inserted, scalar_head));
      return;
    }
    // A lambda's `<` is no order once a NaN is in the range: a permutation
    // is all that can be asked.
    if (std::any_of(input.begin(), input.end(), [](T x) { return std::isnan(x); })) return;
  }

  // An order: isort gives std::sort's keys, insert_sort std::stable_sort's
  // elements. -0 and +0 are equal keys; they compare equal here too.
  std::vector<T> expected = input;
  std::vector<T> stable = head;
  const auto key_equal = [](const T& a, const T& b) {
    if constexpr (std::is_same_v<T, record>) {
      return a.key == b.key;
    } else {
      return !(a < b) && !(b < a);
    }
  };
  const auto element_equal = [](const T& a, const T& b) {
    if constexpr (std::is_same_v<T, record>) {
      return a == b;
    } else {
      return !(a < b) && !(b < a);
    }
  };
  if (r == relation::greater) {
    std::sort(expected.begin(), expected.end(), std::greater<>{});
    std::stable_sort(stable.begin(), stable.end(), std::greater<>{});
  } else {
    std::sort(expected.begin(), expected.end());
    std::stable_sort(stable.begin(), stable.end());
  }
  check(std::equal(sorted.begin(), sorted.end(), expected.begin(), key_equal));
  check(std::equal(inserted.begin(), inserted.end(), stable.begin(), element_equal));
}

// Calls f(K{}) for the index-th kernel set, counted among those the machine
// runs.
template <class F, class... Sets>
void with_supported_set(std::size_t index, F&& f, sad::kernel_list<Sets...> /*sets*/) {
  std::size_t supported = 0;
  ((supported += Sets::supported() ? 1 : 0), ...);
  std::size_t k = index % supported;
  const auto try_set = [&](auto set) {
    if (!decltype(set)::supported()) return false;
    if (k-- != 0) return false;
    f(set);
    return true;
  };
  (try_set(Sets{}) || ...);
}

template <class T>
void run(reader& in, relation r, std::size_t set, unsigned distinct, std::uint32_t coin_seed) {
  const std::size_t width =
      std::is_same_v<T, std::string> || std::is_same_v<T, record> ? 1 : sizeof(T);
  std::vector<T> keys;
  keys.reserve(in.left() / width);
  for (std::int32_t i = 0; in.left() >= width; ++i) keys.push_back(read_key<T>(in, distinct, i));
  if constexpr (std::is_arithmetic_v<T>) {
    with_supported_set(
        set, [&](auto kernels) { sort_and_check<decltype(kernels)>(keys, r, coin_seed); },
        sad::compiled_kernel_sets{});
  } else {
    // No kernel set has code of its own for these.
    (void)set;
    sort_and_check<sad::scalar_kernels>(keys, r, coin_seed);
  }
}

// The key types an input may pick, by their index.
using key_types =
    std::tuple<std::int8_t, std::uint8_t, std::int16_t, std::uint16_t, std::int32_t, std::uint32_t,
               std::int64_t, std::uint64_t, float, double, std::string, record>;

template <class... Ts, class... Args>
void run_key_type(std::size_t index, std::tuple<Ts...> /*types*/, Args&&... args) {
  std::size_t k = 0;
  ((k++ == index ? run<Ts>(args...) : void()), ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  reader in{data, data + size};
  const unsigned type = in.byte() % std::tuple_size_v<key_types>;
  const auto r = static_cast<relation>(in.byte() % static_cast<unsigned>(relation::count));
  const std::size_t set = in.byte();
  // Half the inputs fold their keys onto a few values, so that duplicates abound.
  const unsigned shape = in.byte();
  const unsigned distinct = shape < 128 ? 1 + shape % 64 : 0;
  const std::uint32_t coin_seed = in.byte();
  run_key_type(type, key_types{}, in, r, set, distinct, coin_seed);
  return 0;
}
