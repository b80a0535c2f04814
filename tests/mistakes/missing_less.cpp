// SPDX-License-Identifier: BSL-1.0
// Must not compile: a type without `<`, sorted by the default comparison.
#include <vector>

#include "sequence_algorithms.hpp"

struct point {
  int x;
  int y;
};

int main() {
  std::vector<point> v(3);
  sequence_algorithms::isort(v);
}
