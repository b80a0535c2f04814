#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# What including the header costs a user's build: the seconds to compile a
# file that calls the three algorithms once, against the same file written
# with the standard library (<algorithm>, <random>, <iostream>), at -O2
# under GCC and Clang, the best of RUNS compiles each; then the cost of
# each header alone, to show where the time goes. Compiled mode is measured
# beside header-only: the same file with SEQUENCE_ALGORITHMS_COMPILED. Times are the compiler's
# CPU seconds (user and system), which a busy machine disturbs less than
# the wall clock.
#
#   bench/compile_cost.sh                 RUNS=5 CXX_LIST="g++ clang++-19" by default
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-5}
compilers=${CXX_LIST:-g++ clang++-19}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/ours.cpp" <<'CPP'
#include <vector>

#include "sequence_algorithms.hpp"

int main() {
  std::vector<int> v(100);
  sequence_algorithms::shuffling(v);
  sequence_algorithms::isort(v);
  sequence_algorithms::displaying(v, 16);
}
CPP
cat >"$work/standard.cpp" <<'CPP'
#include <algorithm>
#include <iostream>
#include <random>
#include <vector>

int main() {
  std::vector<int> v(100);
  std::mt19937 g(std::random_device{}());
  std::shuffle(v.begin(), v.end(), g);
  std::sort(v.begin(), v.end());
  for (int x : v) std::cout << x << ' ';
  std::cout << '\n';
}
CPP

# The best of $runs CPU times of compiling $2 with $1 and any further
# options, in seconds.
best() {
  local cxx=$1 file=$2 t best=
  for _ in $(seq "$runs"); do
    /usr/bin/time -o "$work/time" -f '%U %S' "$cxx" -std=c++20 -O2 -Isrc "${@:3}" -c "$file" -o "$work/out.o"
    t=$(awk '{ printf "%.2f", $1 + $2 }' "$work/time")
    if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
  done
  echo "$best"
}

# The same file in compiled mode: the header declares the sorts that the
# library holds (the library's own compile is once per build, not per file).
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
echo "| compiler | header-only, three calls (s) | compiled mode (s) | the standard library's equivalent (s) | header-only ÷ standard | compiled mode ÷ standard |"
echo "| --- | ---: | ---: | ---: | ---: | ---: |"
for cxx in $compilers; do
  ours=$(best "$cxx" "$work/ours.cpp")
  compiled=$(best "$cxx" "$work/ours.cpp" -DSEQUENCE_ALGORITHMS_COMPILED)
  standard=$(best "$cxx" "$work/standard.cpp")
  echo "| $cxx $("$cxx" -dumpversion) | $ours | $compiled | $standard | $(ratio "$ours" "$standard") | $(ratio "$compiled" "$standard") |"
done
echo
echo "Compiled mode's library itself, compiled once (s):"
echo
for cxx in $compilers; do
  echo "- $cxx: $(best "$cxx" src/sequence_algorithms.cpp)"
done

echo
echo "The header's file, parsed and checked only (-fsyntax-only), against its whole compile (s):"
echo
echo "| compiler | front end | whole compile |"
echo "| --- | ---: | ---: |"
for cxx in $compilers; do
  echo "| $cxx | $(best "$cxx" "$work/ours.cpp" -fsyntax-only) | $(best "$cxx" "$work/ours.cpp") |"
done

echo
echo "Each header alone, included into an empty main (s):"
echo
echo "| header | $(tr ' ' '\n' <<<"$compilers" | paste -sd '|' | sed 's/|/ | /g') |"
echo "| --- |$(for _ in $compilers; do printf ' ---: |'; done)"
for h in '<algorithm>' '<iostream>' '<random>' '<ranges>' '<immintrin.h>' \
         '"sequence_algorithms/listing.hpp"' '"sequence_algorithms/shuffle.hpp"' \
         '"sequence_algorithms/vector.hpp"' '"sequence_algorithms/sort.hpp"' '"sequence_algorithms.hpp"'; do
  printf '#include %s\nint main() {}\n' "$h" >"$work/one.cpp"
  row="| \`$h\` |"
  for cxx in $compilers; do row+=" $(best "$cxx" "$work/one.cpp") |"; done
  echo "$row"
done
