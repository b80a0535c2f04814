// SPDX-License-Identifier: BSL-1.0
// Must not compile: a range without random access.
#include <list>

#include "sequence_algorithms.hpp"

int main() {
  std::list<int> v(3);
  sequence_algorithms::isort(v);
}
