// SPDX-License-Identifier: BSL-1.0
// McIlroy's adversary ("A Killer Adversary for Quicksort", 1999), which the
// tests and the benchmark play against the sorts.
#ifndef SHUFFLE_SORT_TESTS_ADVERSARY_HPP
#define SHUFFLE_SORT_TESTS_ADVERSARY_HPP

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace sort_inputs {

// The sort compares items 0 ... n - 1, whose values the adversary decides:
// every value starts undecided ("gas", above every decided value) and is
// decided only when a comparison needs it, so that the sort's own choices
// build its worst input. When two undecided values meet, the left operand
// is decided; with McIlroy's own rule (decide the pivot candidate) a linear
// scan for an ascending range would decide every value in ascending order,
// and the sort would take the adversary's input for a sorted one at once.
class adversary {
 public:
  // cap: the comparison at which the adversary gives up (none by default).
  explicit adversary(std::size_t n, std::int64_t cap = std::numeric_limits<std::int64_t>::max())
      : value_(n, static_cast<std::int32_t>(n)), gas_(static_cast<std::int32_t>(n)), cap_(cap) {}

  // Whether item x's value is below item y's, deciding x's if both are gas.
  bool less(std::int32_t x, std::int32_t y) noexcept {
    if (++comparisons_ == cap_) give_up();
    std::int32_t& a = value_[static_cast<std::size_t>(x)];
    const std::int32_t& b = value_[static_cast<std::size_t>(y)];
    if (a == gas_ && b == gas_) a = solid_++;
    return a < b;
  }

  // Decides what is still undecided, in the order of the items in
  // [begin, end), which `item` maps to their numbers.
  template <class It, class Item = std::identity>
  void settle(It begin, It end, Item item = {}) {
    for (; begin != end; ++begin) {
      std::int32_t& a = value_[static_cast<std::size_t>(std::invoke(item, *begin))];
      if (a == gas_) a = solid_++;
    }
  }

  std::int32_t value(std::int32_t item) const { return value_[static_cast<std::size_t>(item)]; }
  const std::vector<std::int32_t>& values() const { return value_; }
  bool stopped() const { return comparisons_ >= cap_; }
  std::int64_t comparisons() const { return comparisons_; }

 private:
  // At the cap the sort has lost: every value still undecided is decided at
  // once, above all decided ones as every answer so far had it, and the sort
  // finishes on that fixed input instead of playing on to its quadratic end.
  void give_up() {
    for (std::int32_t& a : value_) {
      if (a == gas_) a = solid_++;
    }
  }

  std::vector<std::int32_t> value_;
  std::int32_t gas_;
  std::int32_t solid_ = 0;
  std::int64_t comparisons_ = 0;
  std::int64_t cap_;
};

}  // namespace sort_inputs

#endif  // SHUFFLE_SORT_TESTS_ADVERSARY_HPP
