# SPDX-License-Identifier: BSL-1.0
"""Faults a developer could plausibly make, as edits of the source, each
with the tests that should catch it (a test name or a part of one;
"(the build)" when the fault cannot compile)."""

LOOP = "src/sequence_algorithms/sort.hpp"
CONCEPTS = "src/sequence_algorithms/sort/concepts.hpp"
INSERTION = "src/sequence_algorithms/sort/insertion.hpp"
KERNELS = "src/sequence_algorithms/sort/kernels.hpp"
KEYS = "src/sequence_algorithms/sort/keys.hpp"
PARTITION = "src/sequence_algorithms/sort/partition.hpp"
PIVOT = "src/sequence_algorithms/sort/pivot.hpp"
RUNS = "src/sequence_algorithms/sort/runs.hpp"
SELECTION = "src/sequence_algorithms/sort/selection.hpp"
SHARED = "src/sequence_algorithms/sort/shared.hpp"
TRAITS = "src/sequence_algorithms/sort/traits.hpp"
COMMON = "src/sequence_algorithms/vector/common.hpp"
ALGORITHMS = "src/sequence_algorithms/vector/algorithms.hpp"
AVX2 = "src/sequence_algorithms/vector/avx2.hpp"
AVX512 = "src/sequence_algorithms/vector/avx512.hpp"
HEADER = "src/sequence_algorithms.hpp"
SHUFFLE = "src/sequence_algorithms/shuffle.hpp"
LISTING = "src/sequence_algorithms/listing.hpp"
MAIN = "src/main.cpp"
COMPILED = "src/sequence_algorithms.cpp"
STRINGS = "src/sequence_algorithms/sort/strings.hpp"
RECORDS = "src/sequence_algorithms/sort/records.hpp"
STRING_OPS = "src/sequence_algorithms/sort/string_ops.hpp"
OPS = "src/sequence_algorithms/sort/ops.hpp"

FAULTS = [
    {
        "name": "sort: ranges of 32 partitioned",
        "edits": [(LOOP, "  if (end - begin <= insertion_limit) {\n    ops.insert(begin, end);\n    return;",
                   "  if (end - begin < insertion_limit) {\n    ops.insert(begin, end);\n    return;"),
                  (LOOP, "    if (n <= insertion_limit) {\n      // A short range", "    if (n < insertion_limit) {\n      // A short range")],
        "caught_by": ["InsertSort.ComparisonCounts"],
    },
    {
        "name": "sort: ranges of 33 handed to insertion",
        "edits": [(LOOP, "  if (end - begin <= insertion_limit) {\n    ops.insert(begin, end);\n    return;",
                   "  if (end - begin <= insertion_limit + 1) {\n    ops.insert(begin, end);\n    return;"),
                  (LOOP, "    if (n <= insertion_limit) {\n      // A short range", "    if (n <= insertion_limit + 1) {\n      // A short range")],
        "caught_by": ["InsertSort.ComparisonCounts"],
    },
    {
        "name": "sort: an insertion limit that the vector leaves cannot hold",
        "edits": [(SHARED, "insertion_limit = 32;", "insertion_limit = 33;")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: equal keys not gathered",
        "edits": [(LOOP, "if (!state.leftmost && !ops(*(begin - 1), *begin)) {",
                   "if (false && !state.leftmost && !ops(*(begin - 1), *begin)) {")],
        "caught_by": ["Sorting.EqualKeysCostLinearTime"],
    },
    {
        "name": "sort: the median of three leaves its first pair unordered after the second",
        "edits": [(PIVOT, "  sort2(b, c, lt);\n  sort2(a, b, lt);\n}", "  sort2(b, c, lt);\n}")],
        "caught_by": ["PivotChoice.MedianOfThreeOrdersEveryArrangement"],
    },
    {
        "name": "sort: the median of medians built from each group's fourth element",
        "edits": [(SELECTION, "    std::ranges::iter_swap(begin + g, q + selection_group / 2);",
                   "    std::ranges::iter_swap(begin + g, q + selection_group / 2 + 1);")],
        "caught_by": ["PivotChoice.MedianOfMediansLeavesItsShareOnEachSide"],
    },
    {
        "name": "sort: the median of two runs taken where the second part is not a run",
        "edits": [(PIVOT, "      (!second_ascends && run_end(mid, end, lt) != end)) {", "      (!second_ascends && false)) {")],
        "caught_by": ["PivotChoice.MedianOfTwoRuns"],
    },
    {
        "name": "sort: equal keys of a shorter right part not gathered",
        "edits": [(LOOP, "const range_state<D> right{.leftmost = false,", "const range_state<D> right{.leftmost = true,")],
        "caught_by": ["Sorting.EqualKeysOfAShorterRightPartAreGathered"],
    },
    {
        "name": "sort: recursion into the longer part",
        "edits": [(LOOP, "    if (s - begin < end - rest) {\n      state.no_order = !sort_range(begin, s, ops, state);",
                   "    if (s - begin > end - rest) {\n      state.no_order = !sort_range(begin, s, ops, state);")],
        "caught_by": ["SortDepth.FramesHalveTheRangeEachLevel", "Sorting.RecursionDepthStaysLogarithmic",
                      "Sorting.LargePatternsOnASmallStack"],
    },
    {
        "name": "sort: no selected pivot after a bad split",
        "edits": [(LOOP, "  const bool selected = state.slow_progress;", "  const bool selected = false;")],
        "caught_by": ["Sorting.DefeatsTheQuicksortAdversary"],
    },
    {
        "name": "sort: the raw comparison result counted as an index step",
        "edits": [(PARTITION, "      left += goes_left(first[i]) ? 1 : 0;", "      left += static_cast<D>(goes_left(first[i]));"),
                  (PARTITION, "  left += goes_left(first[left]) ? 1 : 0;", "  left += static_cast<D>(goes_left(first[left]));"),
                  (TRAITS, "  constexpr bool operator()(A&& a, B&& b) const\n      noexcept(", "  constexpr decltype(auto) operator()(A&& a, B&& b) const\n      noexcept("),
                  (TRAITS, "    return static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<A>(a)),", "    return (std::invoke(comp, std::invoke(proj, std::forward<A>(a)),")],
        "caught_by": ["ElementTypes.SortedLikeStdSort<(anonymous namespace)::int_less>"],
    },
    {
        "name": "sort: insertion holds its element without putting it back on a throw",
        "edits": [(INSERTION, "  constexpr ~held_element() { *hole = std::move(value); }",
                   "  constexpr ~held_element() {\n    if (std::is_constant_evaluated() || std::uncaught_exceptions() == 0) *hole = std::move(value);\n  }")],
        "caught_by": ["Sorting.KeepsEveryElementWhenTheComparisonThrows"],
    },
    {
        "name": "sort: the fulcrum partition does not write back its values held aside on a throw",
        "edits": [(PARTITION, "      *to++ = aside[i].value;", "      (void)to;")],
        "caught_by": ["Sorting.KeepsEveryElementWhenTheComparisonThrows"],
    },
    {
        "name": "sort: the block partition's cycle not closed",
        "edits": [(PARTITION, "    *(r - 1 - b[m - 1]) = std::move(held);", "    (void)held;")],
        # Pairs in runs sorted in a constant evaluation take the blocks too.
        "caught_by": ["(the build)", "Sorting.", "ElementTypes/"],
    },
    {
        "name": "sort: broken runs partitioned by blocks one element short",
        "edits": [(PARTITION, "    if (by_blocks(shape)) return partition_blocks(first, last, goes_left);",
                   "    if (by_blocks(shape)) return partition_blocks(first, last - 1, goes_left);")],
        "caught_by": ["Sorting.", "MemberKeys/"],
    },
    {
        "name": "sort: the equals gathered after a selected pivot not counted in its split",
        "edits": [(SELECTION, "  return (s - begin) + (rest - (s + 1)) >= share;", "  return true;")],
        "caught_by": ["Sorting.ComparisonsThatAreNoOrderFinishWithinTheBound"],
    },
    {
        "name": "sort: a split that breaks the selection's guarantee is taken for a sound one",
        "edits": [(SELECTION, "  if (end - (s + 1) < share) return false;", ""),
                  (SELECTION, "  return (s - begin) + (rest - (s + 1)) >= share;", "  return true;")],
        "caught_by": ["Sorting.ComparisonsThatAreNoOrderFinishWithinTheBound"],
    },
    {
        "name": "sort: an iterator with a narrow difference type sorted as it is",
        "edits": [(LOOP, "      if constexpr (narrow_difference<It>) {", "      if constexpr (false) {")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: a held pivot's key projected through a const reference",
        "edits": [(TRAITS, "using key_of = std::remove_cvref_t<std::invoke_result_t<Proj&, T&>>;",
                   "using key_of = std::remove_cvref_t<std::invoke_result_t<Proj&, const T&>>;")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: a held pivot compared as a const value",
        "edits": [(TRAITS, "    return [lt, held = T(pivot)]<class V>(V&& v) mutable {",
                   "    return [lt, held = pivot]<class V>(V&& v) {")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: volatile keys sent to the vector path",
        "edits": [(TRAITS, "    vector_key<std::iter_value_t<It>> &&\n    std::same_as<std::iter_reference_t<It>, std::iter_value_t<It>&>;",
                   "    vector_key<std::iter_value_t<It>>;")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: a short head before a run inserted under the unflipped comparison",
        "edits": [(RUNS, "  return {insert_within(last, run_back, first, down, n) ? end : begin + 1, 0, false, end};",
                   "  return {insert_within(last, run_back, first, lt, n) ? end : begin + 1, 0, false, end};")],
        "caught_by": ["Sorting.RotatedRanges", "DifferenceTypes.EveryFormSorts"],
    },
    {
        "name": "sort: a pivot's projected key compared on the wrong side",
        "edits": [(TRAITS, "        return static_cast<bool>(std::invoke(comp, std::invoke(proj, std::forward<V>(v)), key));",
                   "        return static_cast<bool>(std::invoke(comp, key, std::invoke(proj, std::forward<V>(v))));")],
        "caught_by": ["Sorting.EveryFormSortsByItsOwnComparison", "Sorting.ComparisonProjection"],
    },
    {
        "name": "sort: the vector path taken for any comparison of integer keys",
        "edits": [(TRAITS, "    std::same_as<Proj, std::identity> &&\n    plain_less<Comp, std::iter_value_t<It>> &&\n",
                   "    std::same_as<Proj, std::identity> &&\n")],
        "caught_by": ["Sorting.EveryFormSortsByItsOwnComparison"],
    },
    {
        "name": "sort: fulcrum holds values in an array of the element type",
        "edits": [(PARTITION, "  slot<T> aside[2 * edge];", "  T aside_values[2 * edge];\n  slot<T> aside[2 * edge];\n  (void)aside_values;")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: the two-cursor scan runs past its end",
        "edits": [(PARTITION, "        while (first != last && goes_left(*first)) ++first;",
                   "        while (goes_left(*first)) ++first;")],
        "caught_by": ["RangeBounds.NothingOutsideTheRangeIsCompared"],
    },
    {
        "name": "sort: the two-cursor scan back runs past its start",
        "edits": [(PARTITION, "        } while (first != last && !goes_left(*last));",
                   "        } while (!goes_left(*last));")],
        "caught_by": ["RangeBounds.NothingOutsideTheRangeIsCompared"],
    },
    {
        "name": "sort: the two-cursor scan steps four where only four remain",
        "edits": [(PARTITION, "      if (last - first < 4) {", "      if (last - first < 3) {")],
        "caught_by": ["RangeBounds.NothingOutsideTheRangeIsCompared"],
    },
    {
        "name": "sort: the run scan's wide step skips its last pair",
        "edits": [(INSERTION, "for (int k = 0; k < wide; ++k) out |= out_of_order(i + k);",
                   "for (int k = 0; k + 1 < wide; ++k) out |= out_of_order(i + k);")],
        "caught_by": ["Sorting.PatternsAroundTheCutoff"],
    },
    {
        "name": "sort: a leaf of data in runs scanned for its run when it is empty",
        "edits": [(LOOP, "if (!state.from_runs || n < 2 || run_end(begin, end, ops) != end)",
                   "if (!state.from_runs || run_end(begin, end, ops) != end)")],
        "caught_by": ["RangeBounds.NothingOutsideTheRangeIsCompared"],
    },
    {
        "name": "shuffle: the engine never seeded from the random device",
        "edits": [(SHUFFLE, "  thread_local mt19937_engine rng(std::random_device{}());",
                   "  thread_local mt19937_engine rng;")],
        "caught_by": ["ProcessEngine.IsSeededFromTheRandomDevice"],
    },
    {
        "name": "shuffle: one engine shared by every thread",
        "edits": [(SHUFFLE, "  thread_local mt19937_engine rng(std::random_device{}());",
                   "  static mt19937_engine rng(std::random_device{}());")],
        "caught_by": ["Shuffling.ThreadsShuffleAtOnceOnEnginesOfTheirOwn"],
    },
    {
        "name": "program: the sequence allocated by operator new's nothrow form",
        "edits": [(MAIN, "? std::malloc(std::max<std::size_t>(n, 1) * sizeof(std::int32_t))",
                   "? ::operator new(std::max<std::size_t>(n, 1) * sizeof(std::int32_t), std::nothrow)")],
        "caught_by": ["Program.AnyMemoryLimitEndsInSuccessOrAReport"],
    },
    {
        "name": "shuffle: the bounded draw without its rejection step",
        "edits": [(SHUFFLE, "        while (static_cast<std::uint32_t>(m) < surplus) {",
                   "        while (false && static_cast<std::uint32_t>(m) < surplus) {")],
        "caught_by": ["BoundedDraw.RedrawsExactlyTheSurplusWords"],
    },
    {
        "name": "program: the write of the sorted listing not checked",
        "edits": [(MAIN, '  if (!list("Sorted: \\n", seq)) return write_failed(errno);', '  list("Sorted: \\n", seq);')],
        "caught_by": ["Program.ReportsOutputThatCannotBeWritten"],
    },
    {
        "name": "sort: the public sorts take the scalar code on every machine",
        "edits": [(KERNELS, "      return decltype(set)::template table<T>;", "      return scalar_table<T>;")],
        "caught_by": ["KernelSet.FirstSortsAtOnceTakeTheBestSet"],
    },
    {
        "name": "sort: the best set's table filled at every sort, without a guard",
        "edits": [(KERNELS, "    static const bool chosen = (best_kernel_table<T> = best_table<T>(), true);\n    (void)chosen;",
                   "    best_kernel_table<T> = best_table<T>();")],
        "preset": "tsan",
        "caught_by": ["KernelSet.FirstSortsAtOnceTakeTheBestSet"],
    },
    {
        "name": "listing: a round's room sized for 12 bytes a value",
        "edits": [(LISTING, "round_room = list_batch * (value_room + 1);", "round_room = list_batch * 12;")],
        "caught_by": ["Displaying."],
    },
    {
        "name": "listing: the magnitude of a negative value as -v",
        "edits": [(LISTING, "    if (d.negative) d.magnitude = static_cast<U>(U{0} - d.magnitude);",
                   "    if (d.negative) d.magnitude = static_cast<U>(-v);")],
        "preset": "asan",
        "caught_by": ["Displaying."],
    },
    {
        "name": "listing: the stream path breaks lines at a width of 0",
        "edits": [(LISTING, "    if (--left == 0) {", "    if (--left <= 0) {")],
        "caught_by": ["Displaying.LayoutTable"],
    },
    {
        "name": "listing: a field width ignored on the integer path",
        "edits": [(LISTING, "|| out.width() != 0) {", ") {")],
        "caught_by": ["Displaying.HonoursAndResetsTheFieldWidth"],
    },
    {
        "name": "listing: the integer path goes on after a failed write",
        "edits": [(LISTING, "      if (!out.write(buf, pos - buf)) return;", "      out.write(buf, pos - buf);")],
        "caught_by": ["Displaying.StopsReadingSoonAfterAFailedWrite"],
    },
    {
        "name": "listing: the stream path goes on after a failed write",
        "edits": [(LISTING, "  for (; begin != end && out; ++begin) {", "  for (; begin != end; ++begin) {")],
        "caught_by": ["Displaying.StopsReadingSoonAfterAFailedWrite"],
    },
    {
        "name": "program: the random source's failure reported in other words than the manual's",
        "edits": [(MAIN, '"cannot read the system random source: "', '"cannot read the random source: "')],
        "caught_by": ["Program.ErrorLinesAreTheManualPages"],
    },
    {
        "name": "sort: a short tail inserted without looking up where it goes",
        "edits": [(RUNS, "  if (t == 0) return true;", "  if (t >= 0) return true;")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: strays partitioned with the whole range",
        "edits": [(LOOP, "    if (f.strays != 0 && !state.slow_progress) {", "    if (f.strays != 0 && state.slow_progress) {")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: the parts of a partition of strays taken for any range",
        "edits": [(LOOP, "      state.run_besides = true;\n      state.slow_progress = std::max(left, right)",
                   "      state.run_besides = false;\n      state.slow_progress = std::max(left, right)")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: the strays of a part inserted without looking up where they go",
        "edits": [(LOOP, "    if (!may_finish(begin, end, ops, state.strays, state.strays_at_head)) {",
                   "    if (state.strays < 0) {")],
        "caught_by": ["SortMoves.FarRowsAreLookedUpBeforeTheyAreInserted", "Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: a stray pivot equal to the one before partitioned, not gathered",
        "edits": [(LOOP, "    return after_equals ? next_step::no_order : next_step::gather_strays;",
                   "    return after_equals ? next_step::no_order : next_step::partition_strays;")],
        "caught_by": ["SortMoves.FarRowsAreLookedUpBeforeTheyAreInserted", "Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: strays at the head exchanged without their pivot",
        "edits": [(OPS, "    exchange_blocks(s, first + strays, lo);", "    exchange_blocks(s + 1, first + strays, lo);")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: the block exchange by memmove one element short",
        "edits": [(RUNS, "      std::memmove(begin + after, begin, bytes(before));",
                   "      std::memmove(begin + after, begin, bytes(before - 1));")],
        "caught_by": ["Sorting.KeepsEveryElementWhenTheComparisonThrows"],
    },
    {
        "name": "sort: the second of two runs scanned again for the median of the two",
        "edits": [(LOOP, "    two_runs = f.last_run <= run;", "    two_runs = false;")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: the parts of a range whose strays did not fit scanned for its runs again",
        "edits": [(RUNS, "  if (strays == 0) return true;", "  if (strays >= 0) return true;")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: the parts of a partition that moved many elements given the whole presorted finish",
        "edits": [(LOOP, "    state.moved = moved;", "    state.moved = 0;")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: a part left reversed by a partition that moved many elements not finished",
        "edits": [(LOOP, "    if (ops(begin[1], begin[0]) && run_end(begin, end, ops, descending_run) == end) {",
                   "    if (false) {")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: a range between runs in place never narrowed",
        "edits": [(RUNS, "  if (!head_pays && !tail_pays) return {begin, end};", "  return {begin, end};")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: a range narrowed past the elements that the least of the disorder goes before",
        "edits": [(RUNS, "    if (lt(*least, *mid)) {\n      hi = mid;", "    if (lt(*most, *mid)) {\n      hi = mid;")],
        "caught_by": ["Sorting.PatternsAroundTheCutoff"],
    },
    {
        "name": "sort: the short parts of data in runs partitioned as shuffled",
        "edits": [(LOOP, "    state.runs_kept = moved <= n / (scattered ? scattered_kept_ratio : kept_runs_ratio);",
                   "    state.runs_kept = scattered && false;")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: a rotated range partitioned, not exchanged",
        "edits": [(RUNS, "  if (!lt(*begin, end[-1]) && run - begin > 1 && end - run > 1 && run_end(run, end, lt) == end) {",
                   "  if (false) {")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: two runs exchanged where the last element is above the first",
        "edits": [(RUNS, "  if (!lt(*begin, end[-1]) && run - begin > 1", "  if (run - begin > 1")],
        "caught_by": ["Sorting.RotatedRanges"],
    },
    {
        "name": "sort: the block exchange steps past the longer block",
        "edits": [(RUNS, "      swap_blocks(begin, mid, before);\n      begin = mid;\n      mid += before;",
                   "      swap_blocks(begin, mid, before);\n      begin = mid;\n      mid += after;")],
        "caught_by": ["Sorting.RotatedRanges"],
    },
    {
        "name": "sort: the block exchange by swaps steps past the longer block",
        "edits": [(RUNS, "      std::ranges::swap_ranges(begin, mid, mid, mid + before);\n      begin = mid;\n      mid += before;",
                   "      std::ranges::swap_ranges(begin, mid, mid, mid + before);\n      begin = mid;\n      mid += after;")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: a short call's range taken to run in order whatever its start",
        "edits": [(LOOP, "  const bool may_run = end - begin >= 2 * near_reach || !starts_shuffled(begin, end, ops);",
                   "  const bool may_run = true;")],
        "caught_by": ["Sorting.ShortShuffledRangesShowThemselvesEarly"],
    },
    {
        "name": "sort: a short reversed range taken for shuffled",
        "edits": [(RUNS, "  return down >= start_descents && start_steps - down >= start_descents;",
                   "  return down >= start_descents;")],
        "caught_by": ["InsertSort.ComparisonCounts"],
    },
    {
        "name": "sort: local disorder inserted only where every element stands within 32 places",
        "edits": [(SHARED, "near_reach = 256;", "near_reach = 32;")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: the parts of data in runs with scattered strays partitioned as shuffled",
        "edits": [(LOOP, "    const bool scattered = scalar_leaves<Ops> && state.strays == 0;",
                   "    const bool scattered = false;")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: local disorder partitioned instead of inserted",
        "edits": [(RUNS, "  const It i = insert_near(begin, run, end, lt);", "  const It i = run;")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: the vector path taken for a comparison it does not implement",
        "edits": [(TRAITS, "std::same_as<Comp, std::ranges::less>;",
                   "std::same_as<Comp, std::ranges::less> || std::same_as<Comp, std::greater<>>;")],
        "caught_by": ["SortAsTheScalarSetDoes"],
    },
    {
        "name": "vector: a compress table that moves each key one lane off",
        "edits": [(COMMON, "if (left == (pass == 0) && position-- == 0) return lane;",
                   "if (left == (pass == 0) && position-- == 1) return lane;")],
        "caught_by": ["PartitionMatchesTheScalarPartition", "Avx2PermutationTablesAreTheirDefinition"],
    },
    {
        "name": "avx2: one permutation of the written-out table loses a key",
        "edits": [(AVX2, "0x76541032, 0x76541320, 0x76540321, 0x76543210,", "0x76541032, 0x76541321, 0x76540321, 0x76543210,")],
        "caught_by": ["PartitionMatchesTheScalarPartition"],
    },
    {
        "name": "avx512: a leaf's 32-bit lanes shifted by two",
        "edits": [(AVX512, "align_lanes<15, int>(", "align_lanes<14, int>(")],
        "caught_by": ["InsertionMatchesTheScalarInsertion"],
    },
    {
        "name": "avx512: a leaf's masked store one lane too long",
        "edits": [(AVX512, "(std::uint64_t{1} << count) - 1;", "(std::uint64_t{2} << count) - 1;")],
        "caught_by": ["InsertionMatchesTheScalarInsertion"],
    },
    {
        "name": "strings: the first words compared as signed numbers",
        "edits": [(STRINGS, "    return x != y ? x < y : tied_before(a, b);",
                   "    return x != y ? static_cast<std::int64_t>(x) < static_cast<std::int64_t>(y) : tied_before(a, b);")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: the first word's bytes taken in the order they lie in memory",
        "edits": [(STRINGS, "    return __builtin_bswap64(w);", "    return w;")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: the bytes after the first word not compared",
        "edits": [(STRINGS, "bytes_of(b) + from() + 8, n - 8);", "bytes_of(b) + from() + 8, 0);")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: a string that begins a longer one not put before it",
        "edits": [(STRINGS, "n - 8);\n    return c != 0 ? c < 0 : m < k;", "n - 8);\n    return c < 0;")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: the prefix the range shares taken one byte too long",
        "edits": [(STRINGS, "    shared = i;", "    shared = i < n ? i + 1 : i;")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: a word that ends inside the string read from the wrong place",
        "edits": [(STRINGS, "const std::size_t shift = 8 * (from - at);", "const std::size_t shift = 0;")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: a string shorter than a word read from its first byte, not the skip",
        "edits": [(STRINGS, "std::memcpy(b, p + from, size - from);", "std::memcpy(b, p, size - from);")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: the block pass decides a tie with the pivot by the words alone",
        "edits": [(STRING_OPS, "if (w == key) [[unlikely]] {", "if (false) {")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: the block pass reads the right block from its wrong end",
        "edits": [(STRING_OPS, "const int at = partition_block - 1 - i;", "const int at = i;")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: a leaf's tied words not compared as strings",
        "edits": [(STRING_OPS, ": lt(a[p], a[places[j - 1]]);", ": false;")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: a leaf cycle's held string put back where the cycle began",
        "edits": [(STRING_OPS, "      a[j] = std::move(held);", "      a[k] = std::move(held);")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "strings: `>` compared as `<`",
        "edits": [(STRINGS, "    if constexpr (down) {\n      return before(b, a);", "    if constexpr (down) {\n      return before(a, b);")],
        "caught_by": ["ByteStrings.SortedAsStdSortSortsThem"],
    },
    {
        "name": "sort: a tuple's signed members ordered by their bits, not as signed numbers",
        "edits": [(KEYS, "signed_ones[m] ? static_cast<U>(top) : U{0}};", "signed_ones[m] ? U{0} : U{0}};")],
        "caught_by": ["PairKeys.SortedAsStdSortSortsThem"],
    },
    {
        "name": "sort: a tuple's members taken in the order of its bytes",
        "edits": [(KEYS, "      key = static_cast<U>(key | ((((bits >> at_[m]) & f.mask) ^ f.sign) << f.shift));",
                   "      key = static_cast<U>(key | ((((bits >> at_[m]) & f.mask) ^ f.sign) << at_[m]));"),
                  (KEYS, "      bits = static_cast<U>(bits | ((((key >> f.shift) & f.mask) ^ f.sign) << at_[m]));",
                   "      bits = static_cast<U>(bits | ((((key >> at_[m]) & f.mask) ^ f.sign) << at_[m]));")],
        "caught_by": ["PairKeys.SortedAsStdSortSortsThem"],
    },
    {
        "name": "sort: a std::tuple's members taken to lie in the order they are declared",
        "edits": [(KEYS, "    return {bit_of(std::get<i>(t))...};",
                   "    return {(bit_of(std::get<i>(t)), 8 * static_cast<int>(sizeof(T)) - fields[i].shift -\n"
                   "             8 * static_cast<int>(sizeof(std::tuple_element_t<i, T>)))...};")],
        "caught_by": ["PairKeys.SortedAsStdSortSortsThem"],
    },
    {
        "name": "sort: a record's place packed above its key, not below",
        "edits": [(RECORDS, "keys[i] = ordered_key<down>(a[i].*member, unordered) << 32U | static_cast<std::uint64_t>(i);",
                   "keys[i] = ordered_key<down>(a[i].*member, unordered) | static_cast<std::uint64_t>(i) << 59U;")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: a signed member key ordered by its bits",
        "edits": [(RECORDS, "  if constexpr (std::is_signed_v<M>) bits ^= std::uint64_t{1} << (8 * sizeof(M) - 1);\n", "")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: a narrow signed member key's sign taken at bit 63",
        "edits": [(RECORDS, "bits ^= std::uint64_t{1} << (8 * sizeof(M) - 1);", "bits ^= std::uint64_t{1} << 63;")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: member keys under `>` packed as under `<`",
        "edits": [(RECORDS, "  if constexpr (down) bits = ~bits;\n", "")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: member keys packed without the least of the leaf's taken off",
        "edits": [(RECORDS, "    keys[i] = (keys[i] - least) << place_bits", "    keys[i] = keys[i] << place_bits")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: member keys packed where their range is too wide",
        "edits": [(RECORDS, "  if ((most - least) >> (64 - place_bits) != 0) return false;\n", "")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: a -0.0 member key packed below +0.0",
        "edits": [(RECORDS, "    if (u == ordered_bits<U>::sign) u = 0;\n", "")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: a leaf with a NaN member key packed",
        "edits": [(RECORDS, "  if (unordered) return false;\n", "")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: records by a member key copied back to their own places",
        "edits": [(RECORDS, "copies + (keys[i] & place) * sizeof(T)", "copies + (static_cast<std::uint64_t>(i) & place) * sizeof(T)")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "avx2: unsigned record keys compared as signed",
        "edits": [(AVX2, "      if constexpr (std::is_unsigned_v<Key>) {\n        k ^= top_bit<Key>();\n        v ^= top_bit<Key>();\n      }\n", "")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "avx2: a 64-bit record key read as its low half twice",
        "edits": [(AVX2, "* dwords_per_record + o4 + t % dwords;", "* dwords_per_record + o4;")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "avx2: the right block's misplaced records listed from its start",
        "edits": [(AVX2, "bit_places<Right>[bits]", "bit_places<false>[bits]")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "avx2: record keys gathered each into the first lanes",
        "edits": [(AVX2, "<< ((first % key_lanes) * dwords)) & 0xFF;", ") & 0xFF;")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "avx2: records equal to the pivot kept right where they go left",
        "edits": [(AVX2, "  return EqualLeft ? bits ^ 0xFFU : bits;\n}\n\n// Writes to `out`", "  return bits;\n}\n\n// Writes to `out`")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: the block partition's right block handed to its pass as a left one",
        "edits": [(PARTITION, "whole_block(std::to_address(r - block), true, misplaced_right)",
                   "whole_block(std::to_address(r - block), false, misplaced_right)")],
        "caught_by": ["MemberKeys.SortedAsTheScalarCodeSortsThem"],
    },
    {
        "name": "sort: negative NaNs mapped below every number",
        "edits": [(KEYS, "    U key = static_cast<U>(static_cast<U>(bits ^ (negative | sign)) - below_numbers);",
                   "    U key = static_cast<U>(bits ^ (negative | sign));"),
                  (KEYS, "    key = static_cast<U>(key + below_numbers);", "")],
        "caught_by": ["NumbersInOrderThenEveryNaN"],
    },
    {
        "name": "sort: the default comparison's `<` not checked first",
        "edits": [(CONCEPTS, "    has_operator_less<detail::less_checked<Comp, std::indirect_result_t<Proj&, It>>> &&\n", "")],
        "caught_by": ["mistake_missing_less_is_named"],
    },
    {
        "name": "sort: compiled mode's library declares the sorts and defines none",
        "edits": [(COMPILED, "#define SEQUENCE_ALGORITHMS_INSTANTIATE\n", "")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: the kernels called in constant evaluation",
        "edits": [(LOOP, "  if (!std::is_constant_evaluated()) {\n    if constexpr (by_insertion", "  if (true) {\n    if constexpr (by_insertion")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: data in runs never seen as such",
        "edits": [(RUNS, "  if (monotone >= sample_monotone || ascending >= steps - 1 || descending >= steps - 1) {",
                   "  if (monotone < 0 && ascending + descending < steps) {")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: broken runs never seen by the sample",
        "edits": [(RUNS, "  const bool broken_runs = broken && monotone >= broken_runs_monotone &&",
                   "  const bool broken_runs = broken && monotone > sample_triples &&")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: the short parts of broken runs partitioned as shuffled",
        "edits": [(LOOP, "    } else if (scalar_leaves<Ops> && state.runs_broken) {", "    } else if (false) {")],
        "caught_by": ["Sorting.SortedRangesWithFarStrays"],
    },
    {
        "name": "sort: the sample's largest taken for its median",
        "edits": [(LOOP, "  std::ranges::iter_swap(begin, begin + size / 2);", "  std::ranges::iter_swap(begin, begin + size - 1);")],
        "caught_by": ["PivotChoice.SamplePivotIsNearTheMedian", "Sorting.ShuffledCostsFewComparisons"],
    },
    {
        "name": "sort: no bounded insertion after a partition that moved nothing",
        "edits": [(LOOP, "if (!moved && !state.slow_progress && insert_nearly_sorted(begin, s, ops) &&",
                   "if (false && !moved && !state.slow_progress && insert_nearly_sorted(begin, s, ops) &&")],
        "caught_by": ["Sorting.AFewStraysCostLinearTime"],
    },
    {
        "name": "sort: a range under no order inserted instead of halved",
        "edits": [(LOOP, "      const It mid = begin + n / 2;\n      sort_range(begin, mid, ops, state);\n      begin = mid;\n      continue;",
                   "      ops.insert(begin, end);\n      return false;")],
        "caught_by": ["Sorting.ComparisonsThatAreNoOrderFinishWithinTheBound"],
    },
    {
        "name": "sort: floats the kernels do not sort compared by `<`",
        "edits": [(LOOP, "  if constexpr (!by_insertion && float_form<It, Comp, Proj>) {", "  if constexpr (false && !by_insertion && float_form<It, Comp, Proj>) {")],
        "caught_by": ["FloatKeys.SameOrderInConstantEvaluationAndThroughVolatile"],
    },
    {
        "name": "sort: the kernels take every comparison of contiguous keys",
        "edits": [(TRAITS, "     integer_tuple<std::iter_value_t<It>>) &&\n    std::same_as<Proj, std::identity> &&\n    (plain_less<Comp, std::iter_value_t<It>> || plain_greater<Comp, std::iter_value_t<It>>);",
                   "     integer_tuple<std::iter_value_t<It>>) &&\n    std::same_as<Proj, std::identity>;")],
        "caught_by": ["CustomComparisons."],
    },
    {
        "name": "sort: the ninther without the median of its three medians",
        "edits": [(PIVOT, "    sort3(at(4), mid, at(6), lt);\n", "")],
        "caught_by": ["PivotChoice.NintherIsNearTheMedian"],
    },
    {
        "name": "sort: the ninther taken from ninther_limit whatever the caller asks",
        "edits": [(PIVOT, "  if (n > ninther_from) {", "  if (n > std::max(ninther_from, ninther_limit)) {")],
        "caught_by": ["PivotChoice.NintherIsNearTheMedian"],
    },
    {
        "name": "listing: a sentinel refused",
        "edits": [(LISTING, "  template <listable_iterator It, std::sentinel_for<It> S>\n  void operator()(std::ostream& out, It begin, S end, int per_line) const {",
                   "  template <listable_iterator It, std::same_as<It> S>\n  void operator()(std::ostream& out, It begin, S end, int per_line) const {")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: the public object's type the kernels' template",
        "edits": [(LOOP, "inline constexpr isort_fn isort{};", "inline constexpr detail::isort_fn<detail::best_kernels> isort{};")],
        "caught_by": ["first_error_names_the_algorithm"],
    },
    {
        "name": "header: an older standard stopped by no error of its own",
        "edits": [(HEADER, '#error "sequence_algorithms needs C++20 or later: compile with -std=c++20 or /std:c++20"',
                   "#include <version>")],
        "caught_by": ["before_cxx20_names_the_standard"],
    },
    {
        "name": "header: the version's major part weighted 1000",
        "edits": [(HEADER, "(SEQUENCE_ALGORITHMS_VERSION_MAJOR * 10000 +", "(SEQUENCE_ALGORITHMS_VERSION_MAJOR * 1000 +")],
        "caught_by": ["(the build)"],
    },
    {
        "name": "sort: the scalar table's two partitions exchanged",
        "edits": [(KERNELS, "    .partition = {&scalar_partition<false, T>, &scalar_partition<true, T>},",
                   "    .partition = {&scalar_partition<true, T>, &scalar_partition<false, T>},")],
        "caught_by": ["KernelSet.TablesServeThePublicSort"],
    },
    {
        "name": "vector: a leaf pair's second range inserted from the first's keys",
        "edits": [(ALGORITHMS, "    insert_at(second, b, i);", "    insert_at(second, a, i);")],
        "caught_by": ["InsertionMatchesTheScalarInsertion"],
    },
    {
        "name": "vector: the longer first range of a leaf pair left half inserted",
        "edits": [(ALGORITHMS, "  for (std::ptrdiff_t j = i; j < n; ++j) insert_at(first, a, j);\n", "")],
        "caught_by": ["InsertionMatchesTheScalarInsertion"],
    },
    {
        "name": "vector: a leaf pair's second run stored over the first range",
        "edits": [(ALGORITHMS, "  store_run(b, m, second);", "  store_run(a, m, second);")],
        "caught_by": ["InsertionMatchesTheScalarInsertion"],
    },
    {
        "name": "sort: a leaf paired with a part too long to be a leaf",
        "edits": [(LOOP, "      if (!state.from_runs && s - begin <= insertion_limit && end - rest <= insertion_limit) {",
                   "      if (!state.from_runs && s - begin <= insertion_limit) {")],
        "caught_by": ["Sorting.", "KernelSets/"],
    },
    {
        "name": "vector: a set's table with its two partitions for runs exchanged",
        "edits": [(ALGORITHMS, "      .partition_runs = {&partition_kernels::partition_runs_keys<false, T>,\n                         &partition_kernels::partition_runs_keys<true, T>},",
                   "      .partition_runs = {&partition_kernels::partition_runs_keys<true, T>,\n                         &partition_kernels::partition_runs_keys<false, T>},")],
        "caught_by": ["KernelSet.TablesServeThePublicSort"],
    },
]
