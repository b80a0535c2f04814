// SPDX-License-Identifier: BSL-1.0
// The library of compiled mode: the sort of every integer key type, with
// the kernels of every instruction set this build carries, compiled once.
// A program that links it defines SEQUENCE_ALGORITHMS_COMPILED and
// includes the same header, which then declares these instead of
// compiling them again in each of its files.
#ifndef SEQUENCE_ALGORITHMS_COMPILED
#define SEQUENCE_ALGORITHMS_COMPILED 1
#endif
#define SEQUENCE_ALGORITHMS_INSTANTIATE
#include "sequence_algorithms.hpp"
