// SPDX-License-Identifier: BSL-1.0
// Must not compile: shuffling with something that is not a random engine.
#include <vector>

#include "sequence_algorithms.hpp"

int main() {
  std::vector<int> v(3);
  int seed = 7;
  sequence_algorithms::shuffling(v, seed);
}
