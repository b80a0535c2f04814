// SPDX-License-Identifier: BSL-1.0
// The sort's tunables, and the result type that its partitions and every
// kernel set share: each constant stands here once, with its reason.
#ifndef SEQUENCE_ALGORITHMS_SORT_SHARED_HPP
#define SEQUENCE_ALGORITHMS_SORT_SHARED_HPP

#include <cstddef>

namespace sequence_algorithms::detail {

// Ranges of at most this many elements are finished by insertion sort, in
// the scalar code and in every kernel set alike.
inline constexpr std::ptrdiff_t insertion_limit = 32;

// What a partition returns: how many elements went left, and how many
// moved: none only where the range was already partitioned. The partitions
// that exchange misplaced pairs count them; the others move every element
// and give the range's length. And how many of the moved ones stand apart,
// each reached after elements that stay: the two-cursor partition counts
// the stops of its cursors, which where the strays are scattered are about
// as many as the elements moved, and where they lie together, as in the
// halves of an organ pipe, far fewer. The others give `moved`.
template <class D>
struct partitioned {
  D left;
  D moved;
  D apart = moved;
};

// Above this size the pivot is a median of three medians of three, which
// resists organ-pipe and other patterned inputs better than one median.
inline constexpr std::ptrdiff_t ninther_limit = 128;
// ... and where a kernel set finishes the leaves, above insertion_limit: a
// leaf costs it the same in any order, so a split nearer the middle only
// saves, in partitions and in leaves that pair up. Shuffled keys of every
// type sorted up to 14% faster than with one median of three up to 128
// (by AVX2 1 to 6%, with both toolchains); under a scalar comparison the
// ninther's comparisons made data in runs up to 8% slower.
inline constexpr std::ptrdiff_t kernel_ninther_limit = insertion_limit;

// From this size on, the pivot of a range that looks shuffled is the median
// of a sample of about sqrt(n) of its elements: the nearer the pivot to the
// true median, the fewer levels every element pays a partition for, and
// sorting the sample costs little beside one partition of the range.
inline constexpr std::ptrdiff_t sampled_pivot_limit = 2048;

// A part smaller than 1/unbalanced_ratio of its range counts as a bad split:
// the next pivot of each part then comes from the deterministic selection.
inline constexpr std::ptrdiff_t unbalanced_ratio = 8;

// The pivot of a range that runs in order is the median of its two runs
// when the first run holds at least 1/run_pivot_share of the range: a
// shorter one is a short head, which the presorted finish inserts instead.
inline constexpr std::ptrdiff_t run_pivot_share = 4;

// From this size on, a range is sampled before it is partitioned, to pick
// the partition that suits it (see presorted).
inline constexpr std::ptrdiff_t sample_limit = 256;
// A range from data in runs keeps its runs, and is not sampled, if the
// partition that cut it moved at most 1/kept_runs_ratio of the elements
// it partitioned.
inline constexpr std::ptrdiff_t kept_runs_ratio = 64;
// ... and also if it moved at most 1/scattered_kept_ratio, where the
// leaves are the scalar insertion's and no strays gathered at one end of
// the range (see range_state). Where a sorted range has n / 20 random
// swaps, a tenth of its elements displaced, a partition moves more than
// the ratio above keeps; its parts, sampled or too short for the sample,
// were partitioned as shuffled, which scattered their runs, and every leaf
// took a whole insertion: 28% more comparisons, and under a lambda 40% more
// time. A kernel set's leaves cost the same in any order, and its
// partition of shuffled data outruns the two-cursor one (by 8% on 1% of
// rows replaced at random); and random rows appended to a sorted range
// leave parts made of such rows, which the two-cursor partition would
// sort up to 20% slower.
inline constexpr std::ptrdiff_t scattered_kept_ratio = 8;
// A part of data in runs whose partition stopped its cursors more than
// n / broken_runs_ratio times, each stop after elements that stay (see
// partitioned), is partitioned by blocks, not by two cursors (see
// choose_and_partition). Where a sorted range has a tenth of its elements
// displaced by random swaps, a partition stops at about a twentieth; where
// a fifth, at a tenth, and under a lambda the blocks sort it in 10 to 15%
// less time. Where fewer stand out of place, the cursors are faster;
// counted by moves, not stops, an organ pipe and a sawtooth, whose strays
// lie together, took the blocks and 20% longer. Parts of any length keep
// the blocks: once the blocks' pass over a block was no longer slowed by
// its count in memory, those below 512 elements sorted n / 10 random swaps
// 2 to 4% faster by blocks than by the cursors.
inline constexpr std::ptrdiff_t broken_runs_ratio = 16;
// A part of data in runs is given the whole presorted finish only if the
// partition that cut it moved at most this many elements; after more, only
// a part left reversed is finished. On 1% of random swaps the finishes
// that would fail cost 4% of the sort's comparisons.
inline constexpr std::ptrdiff_t finish_moved_limit = 4;
// Triples sampled, and how many of them must be monotone.
inline constexpr int sample_triples = 16;
inline constexpr int sample_monotone = 12;
// ... and where the leaves are the scalar insertion's, how many of them,
// with how many of the steps between the triples' first elements going
// one way, make a range of broken runs: a sorted range with a fifth to a
// third of its elements displaced often has 8 of 16 triples monotone and
// 10 of 15 steps ascending, a shuffled one about one time in a hundred
// (a third of its triples are monotone, and half of its steps ascend).
// Partitioned as shuffled, such a range lost the runs of the elements in
// place, and every leaf took a whole insertion; by blocks, which keep
// them, n / 10 random swaps of int sorted under a lambda in 11 to 13%
// less time with GCC, 2 to 5% with Clang. A shuffled range taken for
// broken runs loses the median of a sample as its pivot: at 7 triples,
// the steps not counted, a quarter of them were, and shuffled keys took
// 3% more comparisons.
inline constexpr int broken_runs_monotone = 8;
inline constexpr int broken_runs_steps = 10;

// From this size on, a range whose presorted finish failed between runs at
// its ends that hold three quarters of it is narrowed to what lies between
// them (see narrow_to_disorder). A shorter one, two or three strays in a
// hundred or so elements, costs the scan and a call for a part of one
// partition: taken from 32 elements on, where the runs held half, it made
// 1% of random swaps up to 13% slower with Clang.
inline constexpr std::ptrdiff_t narrowing_limit = 2048;

// Elements the block partition compares before it moves any: at most 256,
// so that an offset fits in an unsigned char. 128 sorted records of 16 and
// 32 bytes and strings up to 8% faster than 64 did, with both toolchains:
// fewer rounds of the exchange, whose set-up is paid per round.
inline constexpr int partition_block = 128;

// From this many views of strings on, the block partition reads a whole
// block's words before it compares them: where the strings' bytes outgrow
// a core's second-level cache (a megabyte, at a line each), each read is a
// miss, and misses that no comparison waits on overlap. Below it, with the
// bytes at hand, the extra pass over the block cost views 14 to 18% with
// Clang. Strings that own their bytes, many of them inside the string
// itself, take the pass at every size: 5 to 10% faster there.
inline constexpr std::ptrdiff_t string_pass_limit = 16384;

// Elements the fulcrum partition holds aside from each end of its range.
inline constexpr std::ptrdiff_t fulcrum_edge = 32;
// Elements it takes from one end before it looks at the gaps again.
inline constexpr std::ptrdiff_t fulcrum_block = 16;

// Group size of the median of medians: the median of each group of five is
// found with at most seven comparisons.
inline constexpr std::ptrdiff_t selection_group = 5;

// Under a strict weak order, a pivot from choose_pivot_by_selection has at
// least 3/10 of the range, less a few elements, on each side of it: more
// than this share of any range longer than insertion_limit. A split that
// leaves less shows that the comparison is not an order.
template <class D>
constexpr D guaranteed_share(D n) {
  return n / unbalanced_ratio;
}
static_assert(guaranteed_share<std::ptrdiff_t>(insertion_limit + 1) <=
                  3 * (((insertion_limit + 1) / selection_group + 1) / 2) - 1,
              "the selection must guarantee the share at the smallest range it serves");

// Elements that a bounded insertion pass after a partition that moved nothing may
// move before it gives up: enough to finish a part with a few strays.
inline constexpr std::ptrdiff_t partial_insertion_budget = 8;

// The bytes of the block that exchange_blocks copies aside, on the stack.
inline constexpr std::size_t exchange_buffer = 512;

// Elements of a short tail whose places are looked up before the tail is
// inserted into the run before it (see tail_fits).
inline constexpr int tail_probes = 8;

// The steps at the start of a call's range shorter than 2 * near_reach, and
// how many of them going each way show it shuffled (see starts_shuffled):
// a shuffled range has fewer than 6 descents, or fewer than 6 ascents, in
// 16 steps about one time in thirty; keys 4i plus a random 0 to 11, each
// a few places off, have 6 descents or more about one time in fifty, and
// are then partitioned, not inserted.
inline constexpr int start_steps = 16;
inline constexpr int start_descents = 6;
static_assert(start_steps < insertion_limit,
              "a call's range longer than the leaves holds the steps");

// Data that runs in order is first sorted by insertion while no element
// belongs more than near_reach places back and the moves stay within
// near_moves an element on average: where the disorder is that local,
// insertion costs less than the partitions' levels would. The average
// keeps the cost linear whatever the reach; at 256, not 32, the parts of a
// few hundred elements that the partitions of sorted data with far strays
// cut, a stray or two in each, are finished there rather than partitioned
// twice more (1% of random swaps, 8% fewer comparisons), and keys moved
// up to 100 places are inserted before any partition (a sixth to a third
// of the comparisons).
inline constexpr std::ptrdiff_t near_reach = 256;
inline constexpr std::ptrdiff_t near_moves = 8;
// After this many elements in a row that each went back, the attempt checks
// that the element they passed belongs within near_reach.
inline constexpr std::ptrdiff_t near_streak = 4;

}  // namespace sequence_algorithms::detail

#endif  // SEQUENCE_ALGORITHMS_SORT_SHARED_HPP
