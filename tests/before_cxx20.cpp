// SPDX-License-Identifier: BSL-1.0
// Compiled under C++17 by the test before_cxx20_names_the_standard: the
// header must stop with one error that says which standard it needs.
#include "sequence_algorithms.hpp"

int main() {
  return 0;
}
