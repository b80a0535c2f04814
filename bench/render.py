#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Renders the benchmark's JSON output as Markdown tables of ratios against
the peers, each target with its bound, and tables of ns per element.

    build/bench/bench/sequence_bench --benchmark_out=gcc.json --benchmark_out_format=json
    python3 bench/render.py gcc.json [--without N ...] > tables.md

Every case a table names must be in the JSON: a missing one is an error
that names it. --without N leaves out, on purpose, every row and column at
size N (for a run filtered with --benchmark_filter='-/N/'). A case that ran
but failed or was skipped shows its message in place of a figure.
"""
import argparse
import json
import math
import sys
from dataclasses import dataclass

# The bounds of the targets.
ISORT_TO_STD_SORT = 0.5
ISORT_TO_PDQSORT = 0.9
PATTERN_TO_FASTER = 1.0
ADVERSARY_BOUND = 10
ADVERSARY_GROWTH = 1.1  # the figure may not grow faster with N than this
REPLAY_TO_STD_SORT = 3.0
FORM_TO_DEFAULT = 1.05  # within noise
FORM_TO_PDQSORT = 0.9
FORM_TO_FORM = 1.05  # either way
ISORT_TO_VQSORT = 1.8
RECORD_TO_VQSORT = 1.5
FLOAT_TO_VQSORT = 2.0
AVX2_TO_VQSORT_AVX2 = 1.6
ISORT_TO_PDQSORT_VECTOR = 0.5
VECTOR_TO_SCALAR = 1.0
LISTING_TO_TO_CHARS = 0.75
LISTING_TO_STREAM_LOOP = 0.15
SHUFFLE_TO_PLAIN_LOOP = 0.35

# The adversary's cap in comparisons / (n log2 n), for JSON that does not
# carry it in its context.
DEFAULT_CAP = 100.0

# The sizes the benchmark registers.
SIZES = [1_000, 10_000, 100_000, 1_000_000, 10_000_000]
HUGE = 100_000_000  # with --huge, for the shuffled int32 sorts
KEY_TYPE_SIZES = [100_000, 1_000_000, 10_000_000]
FORM_SIZES = [10_000, 1_000_000]
ALL_FORM_SIZES = [1_000, 10_000, 1_000_000]
ADVERSARY_SIZES = [10_000, 100_000, 1_000_000]
REPLAY_SIZES = [100_000, 1_000_000]
PATTERN_SIZE = 1_000_000

KEY_TYPES = ["int32", "uint32", "int64", "uint64", "float", "double"]
KEY_SORTS = ["isort", "std_sort", "pdqsort_branchless", "vqsort", "vqsort_avx2", "isort_scalar",
             "isort_avx2"]
PATTERNS = ["shuffled", "sorted", "reverse", "all_equal", "organ_pipe", "sawtooth", "16_distinct",
            "sorted_1pct_swaps", "push_front", "push_middle", "rotated_half", "rotated_by_one",
            "runs_of_1000", "stretches_of_16_shuffled", "noisy", "near_1pct_swaps",
            "random_1pct_tail", "random_1pct_head", "1pct_stretch_shuffled", "random_1pct_replaced",
            "sorted_5pct_swaps", "sorted_10pct_swaps", "rotated_third"]
# The nearly sorted patterns, which are sorted under a lambda too.
NEARLY_SORTED = ["sorted_1pct_swaps", "push_front", "push_middle", "rotated_half",
                 "rotated_by_one", "stretches_of_16_shuffled", "noisy", "near_1pct_swaps",
                 "random_1pct_tail", "random_1pct_head", "1pct_stretch_shuffled", "random_1pct_replaced",
                 "sorted_5pct_swaps", "sorted_10pct_swaps", "rotated_third"]
# (case name, label as the user writes it)
FORMS = [
    ("int32_lambda", "int32, `[](int a, int b) { return a < b; }`"),
    ("int32_lambda_noexcept", "int32, the same lambda `noexcept`"),
    ("record16_lambda", "16-byte record, a lambda on `key`"),
    ("record16_lambda_noexcept", "16-byte record, the same lambda `noexcept`"),
    ("record16_projection", "16-byte record, `isort(v, {}, &rec::key)`"),
    ("record8_projection", "8-byte record `{int32 key; int32 id}`, `&rec::key`"),
    ("record32_projection", "32-byte record, `&rec::key`"),
    ("k64v64_projection", "16-byte record `{uint64 id; uint64 key}` (vqsort's K64V64), `&rec::key`"),
    ("pair_int32", "`std::pair<int32_t, int32_t>`, its own `<`"),
    ("tuple_int32", "`std::tuple<int32_t, int32_t>`, its own `<`"),
    ("string", "`std::string`, 8-24 random letters"),
    ("string_prefix", "`std::string`, 4-20 random letters after a shared 24-byte path"),
    ("string_view", "`std::string_view` of the random strings"),
    ("string_lambda", "`std::string`, random, `[](const std::string& a, const std::string& b) { return a < b; }`"),
]
# The forms Boost's radix sort for strings also sorts.
RADIX_FORMS = ["string", "string_prefix"]
SPREADSORT = "Boost's `spreadsort::string_sort`"
# The forms Highway's vqsort also sorts, as it dispatches and held to AVX2.
VECTOR_FORMS = ["k64v64_projection"]

STD_SORT = "`std::sort`"
PDQ = "`pdqsort_branchless`"


@dataclass
class Row:
    """ours / peer at n, or ours / the faster of two peers. bound: the
    ratio's upper bound (None: no target); within: the ratio must also be at
    least 1 / bound."""
    ours: tuple  # (label, case without its size)
    peers: list  # [(label, case)], one or two
    n: int
    bound: float = None
    within: bool = False


def row(ours_label, ours, peer_label, peer, n, bound=None, within=False):
    return Row((ours_label, ours), [(peer_label, peer)], n, bound, within)


def ratio_tables(sizes):
    """Every ratio table, as (title, rows), in the order they are shown."""
    shuffled_key = lambda sort, t: f"sort/{sort}/{t}/shuffled"  # noqa: E731
    return [
        ("Sort, shuffled int32", [
            r for n in (10_000, 1_000_000, 10_000_000) for r in (
                row("`isort`", "sort/isort/int32/shuffled", STD_SORT, "sort/std_sort/int32/shuffled",
                    n, ISORT_TO_STD_SORT),
                row("`isort`", "sort/isort/int32/shuffled", PDQ,
                    "sort/pdqsort_branchless/int32/shuffled", n, ISORT_TO_PDQSORT))]),
        *[(f"Sort, {t} patterns, against the faster of `std::sort` and `pdqsort_branchless`", [
            Row((f"`isort`, {p}", f"sort/isort/{t}/{p}"),
                [(STD_SORT, f"sort/std_sort/{t}/{p}"), (PDQ, f"sort/pdqsort_branchless/{t}/{p}")],
                PATTERN_SIZE, PATTERN_TO_FASTER) for p in PATTERNS]) for t in ("int32", "int64")],
        *[(f"Sort, {t} nearly sorted under `[](auto a, auto b) {{ return a < b; }}`, against the "
           "faster of `std::sort` and `pdqsort_branchless` given the same lambda", [
            Row((f"`isort`, {p}", f"sort/isort_lambda/{t}/{p}"),
                [(STD_SORT, f"sort/std_sort_lambda/{t}/{p}"),
                 (PDQ, f"sort/pdqsort_branchless_lambda/{t}/{p}")],
                PATTERN_SIZE, PATTERN_TO_FASTER) for p in NEARLY_SORTED])
          for t in ("int32", "int64")],
        ("Sort, the forms people write, shuffled, against `pdqsort_branchless` and `std::sort` "
         "given the same comparison", [
             r for name, label in FORMS for n in ALL_FORM_SIZES for r in (
                 row(label, f"form/{name}/isort", PDQ, f"form/{name}/pdqsort_branchless", n,
                     FORM_TO_PDQSORT),
                 row(label, f"form/{name}/isort", STD_SORT, f"form/{name}/std_sort", n),
                 *([row(label, f"form/{name}/isort", SPREADSORT, f"form/{name}/spreadsort", n)]
                   if name in RADIX_FORMS else []),
                 *([row(label, f"form/{name}/isort", "vqsort", f"form/{name}/vqsort", n,
                        RECORD_TO_VQSORT),
                    row(label, f"form/{name}/isort", "vqsort, AVX2", f"form/{name}/vqsort_avx2", n)]
                   if name in VECTOR_FORMS else []))]),
        ("Sort, forms that should cost the same, or the projection no more than the lambda: "
         "`isort` against `isort`", [
            r for n in ALL_FORM_SIZES for r in (
                row("int32, plain lambda", "form/int32_lambda/isort", "the `noexcept` lambda",
                    "form/int32_lambda_noexcept/isort", n, FORM_TO_FORM, within=True),
                row("16-byte record, plain lambda", "form/record16_lambda/isort",
                    "the `noexcept` lambda", "form/record16_lambda_noexcept/isort", n,
                    FORM_TO_FORM, within=True),
                row("16-byte record, `&rec::key`", "form/record16_projection/isort",
                    "the plain lambda", "form/record16_lambda/isort", n, FORM_TO_FORM))]),
        ("Sort, int32 patterns: the best kernels against the scalar kernels", [
            row(f"`isort`, {p}", f"sort/isort/int32/{p}", "`isort`, scalar kernels",
                f"sort/isort_scalar/int32/{p}", PATTERN_SIZE, VECTOR_TO_SCALAR)
            for p in PATTERNS]),
        "adversary",
        ("Sort, the input the adversary forced on `isort`, replayed as plain int", [
            row("`isort`", "replay/isort", STD_SORT, "replay/std_sort", n, REPLAY_TO_STD_SORT)
            for n in REPLAY_SIZES]),
        "replay note",
        ("Sort, comparison and projection forms against the default form, shuffled int32", [
            r for n in FORM_SIZES for r in (
                row("`isort(b, e, std::greater<>{})`", "sort/isort_greater/int32/shuffled",
                    "`isort(b, e)`", "sort/isort/int32/shuffled", n, FORM_TO_DEFAULT),
                row("`isort(b, e, {}, &keyed::key)`", "sort/isort_key/int32/shuffled",
                    "`isort(b, e)`", "sort/isort/int32/shuffled", n, FORM_TO_DEFAULT),
                # A projection takes the scalar path: against the default form there.
                row("`isort(b, e, {}, &keyed::key)`", "sort/isort_key/int32/shuffled",
                    "`isort(b, e)`, scalar kernels", "sort/isort_scalar/int32/shuffled", n,
                    FORM_TO_DEFAULT))]),
        ("Sort, shuffled keys: `isort` as it dispatches against Highway's vqsort as it dispatches", [
            row(f"`isort`, {t}", shuffled_key("isort", t), "vqsort", shuffled_key("vqsort", t), n,
                FLOAT_TO_VQSORT if t in ("float", "double") else ISORT_TO_VQSORT)
            for t in KEY_TYPES for n in KEY_TYPE_SIZES]),
        ("Sort, shuffled keys: `isort` against `pdqsort_branchless`", [
            row(f"`isort`, {t}", shuffled_key("isort", t), PDQ,
                shuffled_key("pdqsort_branchless", t), n, ISORT_TO_PDQSORT_VECTOR)
            for t in KEY_TYPES for n in KEY_TYPE_SIZES]),
        ("Sort, shuffled keys: `isort`'s AVX2 kernels against vqsort held to AVX2", [
            row(f"`isort`, AVX2, {t}", shuffled_key("isort_avx2", t), "vqsort, AVX2",
                shuffled_key("vqsort_avx2", t), n, AVX2_TO_VQSORT_AVX2 if t == "int32" else None)
            for t in KEY_TYPES for n in KEY_TYPE_SIZES]),
        ("Listing to /dev/null through `std::cout`", [
            r for n in SIZES for r in (
                row("`displaying`", "list/displaying", "`std::to_chars` + `fwrite`, the program's buffer",
                    "list/to_chars_fwrite", n, LISTING_TO_TO_CHARS if n >= 1_000_000 else None),
                row("`displaying`", "list/displaying", "`std::cout << v << sep` loop",
                    "list/cout_loop", n, LISTING_TO_STREAM_LOOP if n >= 1_000_000 else None))]),
        ("Shuffle, int32: `shuffling` on the process's engine against the plain loop "
         "(`std::mt19937`, a fresh `std::uniform_int_distribution` a step)", [
             *[row("`shuffling`", "shuffle/shuffling", "plain loop", "shuffle/plain_loop", n,
                   SHUFFLE_TO_PLAIN_LOOP if n == 10_000_000 else None) for n in SIZES],
             # Where the shuffle's time goes, against the same loop.
             *[r for n in KEY_TYPE_SIZES for r in (
                 row("the process's engine alone, n - 1 calls", "shuffle/engine_only",
                     "plain loop", "shuffle/plain_loop", n),
                 row("the swaps alone, targets drawn beforehand", "shuffle/swaps_only",
                     "plain loop", "shuffle/plain_loop", n))]]),
    ]


# (label, case) of the adversary's table: ours first, with the bound; the
# peers beside it.
ADVERSARY_SORTS = [("`isort`", "adversary/isort"), (STD_SORT, "adversary/std_sort"),
                   (PDQ, "adversary/pdqsort_branchless")]


def scaling_tables(sizes):
    """(key type, sizes) of the tables of ns per element, shuffled."""
    return [("int32", sizes), *[(t, KEY_TYPE_SIZES)
                                for t in ("int64", "uint32", "uint64", "float", "double")]]


def case_name(run_name):
    """The case's own name: the run name without benchmark's suffixes
    (/manual_time, /iterations:1, ...)."""
    parts = run_name.split("/")
    while parts and (parts[-1] == "manual_time" or ":" in parts[-1]):
        parts.pop()
    return parts


class Results:
    """A run's fastest repetition of every case, its counters, and the
    messages of the cases that failed or were skipped."""

    def __init__(self, source):
        with open(source) as f:
            data = json.load(f)
        self.context = data.get("context", {})
        self.best = {}
        self.counters = {}
        self.errors = {}
        for b in data["benchmarks"]:
            if b.get("run_type") != "iteration":
                continue
            name = "/".join(case_name(b["run_name"]))
            if b.get("error_occurred"):
                self.errors[name] = b.get("error_message", "failed")
                continue
            scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
            self.best[name] = min(self.best.get(name, math.inf), b["real_time"] * scale)
            if "per_n_log2_n" in b:
                self.counters[name] = b["per_n_log2_n"]
        self.cap = float(self.context.get("adversary_comparison_cap", DEFAULT_CAP))

    def has(self, name):
        return name in self.best or name in self.errors

    def time(self, name):
        """Seconds per call, or the case's message when it did not run."""
        if name in self.best:
            return self.best[name]
        if name in self.errors:
            return self.errors[name]
        raise MissingCase(name)


class MissingCase(Exception):
    pass


def power_of_ten(n):
    e = round(math.log10(n))
    return f"10^{e}" if 10**e == n else str(n)


def ratio_table(results, title, rows):
    lines = ["", f"**{title}**", "", "| ours | peer | N | ratio | bound | |",
             "| --- | --- | --- | --- | --- | --- |"]
    for r in rows:
        ours = results.time(f"{r.ours[1]}/{r.n}")
        peers = [(label, results.time(f"{case}/{r.n}")) for label, case in r.peers]
        peer_label = peers[0][0]
        failed = next((t for t in [ours, *(t for _, t in peers)] if isinstance(t, str)), None)
        if failed is None and len(peers) > 1:
            label, t = min(peers, key=lambda p: p[1])  # the first of equals, as min keeps it
            peer_label, ratio = f"faster: {label}", ours / t
        elif failed is None:
            ratio = ours / peers[0][1]
        if len(peers) > 1 and failed is not None:
            peer_label = "faster: " + " or ".join(label for label, _ in peers)
        figure = f"not run: {failed}" if failed is not None else f"{ratio:.3f}"
        if r.bound is None:
            bound = verdict = None
        elif r.within:
            bound = f"{1 / r.bound:.2f} – {r.bound:.2f}"
            verdict = "met" if failed is None and 1 / r.bound <= ratio <= r.bound else "MISSED"
        else:
            bound = f"≤ {r.bound:.2f}"
            verdict = "met" if failed is None and ratio <= r.bound else "MISSED"
        start = f"| {r.ours[0]} | {peer_label} | {power_of_ten(r.n)} | {figure} |"
        lines.append(f"{start}  | |" if r.bound is None else f"{start} {bound} | {verdict} |")
    return lines


def adversary_table(results, sizes):
    lines = ["", "**McIlroy's adversary: comparisons / (n log2 n)**", "",
             "| sort | N | comparisons / (n log2 n) | bound | |", "| --- | --- | --- | --- | --- |"]
    for index, (label, case) in enumerate(ADVERSARY_SORTS):
        ours = index == 0  # the bound is ours alone; the peers are shown beside it
        previous = None
        for n in sizes:
            name = f"{case}/{n}"
            if name in results.errors:
                lines.append(f"| {label} | {power_of_ten(n)} | not run: {results.errors[name]} "
                             f"| | {'MISSED' if ours else ''} |")
                continue
            if name not in results.counters:
                raise MissingCase(name)
            c = results.counters[name]
            figure = f"> {results.cap:.0f} (stopped)" if c >= results.cap else f"{c:.2f}"
            limit = verdict = ""
            if ours:
                grows = previous is not None and c > previous * ADVERSARY_GROWTH
                limit = f"≤ {ADVERSARY_BOUND:.0f}"
                if previous is not None:
                    limit += f", ≤ {ADVERSARY_GROWTH:.2f}× the previous N"
                verdict = "met" if c <= ADVERSARY_BOUND and not grows else "MISSED"
            previous = c
            lines.append(f"| {label} | {power_of_ten(n)} | {figure} | {limit} | {verdict} |")
    return lines


def scaling_table(results, key_type, sizes):
    lines = ["", f"**ns per element, shuffled {key_type}**", "",
             "| sort |" + "".join(f" {power_of_ten(n)} |" for n in sizes),
             "| --- |" + " --- |" * len(sizes)]
    for sort in KEY_SORTS:
        cells = []
        for n in sizes:
            t = results.time(f"sort/{sort}/{key_type}/shuffled/{n}")
            cells.append(f" {t / n * 1e9:.2f} |" if isinstance(t, float) else "  |")
        lines.append(f"| {sort} |" + "".join(cells))
    return lines


def render(results, without=()):
    """The tables in Markdown, leaving out every row and column at a size in
    `without`."""
    sizes = SIZES + ([HUGE] if results.has(f"sort/isort/int32/shuffled/{HUGE}") else [])
    keep = lambda ns: [n for n in ns if n not in without]  # noqa: E731
    lines = []
    for table in ratio_tables(sizes):
        if table == "adversary":
            lines += adversary_table(results, keep(ADVERSARY_SIZES))
        elif table == "replay note":
            if any(c >= results.cap for name, c in results.counters.items()
                   if name.startswith("adversary/isort/")):
                lines += ["", "Where `isort` reached the comparison cap, there is no forced input "
                          "to replay."]
        else:
            title, rows = table
            rows = [r for r in rows if r.n not in without]
            if rows:
                lines += ratio_table(results, title, rows)
    for key_type, ns in scaling_tables(sizes):
        if keep(ns):
            lines += scaling_table(results, key_type, keep(ns))
    return "\n".join(lines).strip() + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("json", help="the benchmark's --benchmark_out, in JSON")
    parser.add_argument("--without", type=int, action="append", default=[], metavar="N",
                        help="leave out every row and column at size N")
    args = parser.parse_args()
    try:
        sys.stdout.write(render(Results(args.json), set(args.without)))
    except MissingCase as e:
        sys.exit(f"render.py: {args.json} has no case {e.args[0]}, which a table names")


if __name__ == "__main__":
    main()
