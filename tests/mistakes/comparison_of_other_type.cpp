// SPDX-License-Identifier: BSL-1.0
// Must not compile: a comparison that cannot be called with the elements.
#include <string>
#include <vector>

#include "sequence_algorithms.hpp"

int main() {
  std::vector<int> v(3);
  sequence_algorithms::isort(v, [](const std::string& a, const std::string& b) { return a < b; });
}
