// SPDX-License-Identifier: BSL-1.0
// Generic sequence algorithms over random-access ranges, in namespace
// sequence_algorithms. Each is a function object: it can be passed to other
// algorithms and copied. None allocates.
//
// displaying(out, begin, end, per_line), displaying(begin, end, per_line),
// displaying(out, range, per_line), displaying(range, per_line)
//     Lists the values, per_line a line, to `out` or to std::cout; end may
//     be a sentinel.
// shuffling(begin, end, g), shuffling(begin, end), shuffling(range, g),
// shuffling(range)
//     A uniformly random order, drawn from g or from process_rng();
//     end may be a sentinel. Returns the end iterator.
// process_rng()
//     The calling thread's engine, an mt19937_engine seeded once per thread
//     from std::random_device; threads that shuffle at once share nothing.
// isort(begin, end, comp = less, proj = identity), isort(range, comp, proj)
//     Sorts by comp on proj(element), not stably: partitioning, every range
//     of at most 32 elements finished by insert_sort. Returns the end.
// insert_sort(begin, end, comp = less, proj = identity),
// insert_sort(range, comp, proj)
//     Sorts by straight insertion, stably. Returns the end.
//
// Each algorithm lives in its own header below; include this one.
#ifndef SEQUENCE_ALGORITHMS_HPP
#define SEQUENCE_ALGORITHMS_HPP

// The release: major * 10000 + minor * 100 + patch.
#define SEQUENCE_ALGORITHMS_VERSION_MAJOR 1
#define SEQUENCE_ALGORITHMS_VERSION_MINOR 1
#define SEQUENCE_ALGORITHMS_VERSION_PATCH 0
#define SEQUENCE_ALGORITHMS_VERSION                                                      \
  (SEQUENCE_ALGORITHMS_VERSION_MAJOR * 10000 + SEQUENCE_ALGORITHMS_VERSION_MINOR * 100 + \
   SEQUENCE_ALGORITHMS_VERSION_PATCH)

// Concepts, ranges and constexpr algorithms are C++20's: with an older
// standard the first error would come from deep inside the headers.
#if (defined(_MSVC_LANG) ? _MSVC_LANG : __cplusplus) < 202002L
#error "sequence_algorithms needs C++20 or later: compile with -std=c++20 or /std:c++20"
#else
#include "sequence_algorithms/listing.hpp"
#include "sequence_algorithms/shuffle.hpp"
#include "sequence_algorithms/sort.hpp"
#endif

#endif  // SEQUENCE_ALGORITHMS_HPP
