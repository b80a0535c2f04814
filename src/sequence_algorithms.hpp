// SPDX-License-Identifier: BSL-1.0
// Generic sequence algorithms over random-access ranges, in namespace
// sequence_algorithms. Every algorithm takes a half-open range [begin, end)
// or a range object; none allocates.
//
//   displaying(begin, end, per_line)          list the values, per_line a line,
//   displaying(out, begin, end, per_line)     to std::cout or to `out`
//   shuffling(begin, end)                     uniformly random order, drawn from
//   shuffling(begin, end, g)                  the process's engine or from g
//   process_rng()                             that engine, seeded once per process
//   isort(begin, end)                         sort, not stable: partitioning, with
//   insert_sort(begin, end)                   every short range finished by this
//                                             straight insertion sort (stable)
//
// Each algorithm lives in its own header below; include this one.
#ifndef SEQUENCE_ALGORITHMS_HPP
#define SEQUENCE_ALGORITHMS_HPP

#include "sequence_algorithms/listing.hpp"
#include "sequence_algorithms/shuffle.hpp"
#include "sequence_algorithms/sort.hpp"

#endif  // SEQUENCE_ALGORITHMS_HPP
