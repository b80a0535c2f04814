#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# Regenerates the performance tables in docs/performance.md and
# docs/scaling.png, all from one run: builds both benchmark presets (`bench`:
# GCC + libstdc++, `bench-libcxx`: Clang 19 + libc++ 19), runs each
# benchmark, renders its JSON (render.py), runs the whole-program comparison
# (compare.sh) on each build's own shuffle_sort, and writes each build's
# tables between its markers in the target file, and a summary of both
# between the README's:
#   <!-- bench:gcc:begin --> ... <!-- bench:gcc:end -->
#   <!-- bench:libcxx:begin --> ... <!-- bench:libcxx:end -->
#   <!-- bench:summary:begin --> ... <!-- bench:summary:end -->
# Each names the command, the commit, the date, the CPU and its vector
# instruction sets; the plot names them too. The files are rewritten only
# when every run, every result check and every rendering passed. Raw output
# (logs, JSON, tables) stays in build/tables/.
#
#   bench/tables.sh                   the full run
#   bench/tables.sh --huge            benchmark flags are passed on: --huge adds 10^8
#   RUNS=10 bench/tables.sh           timed runs of each program in compare.sh (default 5)
#   N=1000000 bench/tables.sh         the count compare.sh runs the program with (default 10^7)
#   TARGET=other.md bench/tables.sh   the file whose markers get the tables (default docs/performance.md)
#   README=other.md bench/tables.sh   the file whose markers get the summary (default README.md)
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in cmake hyperfine; do
  command -v "$tool" >/dev/null || { echo "tables.sh: $tool is needed" >&2; exit 1; }
done
# The first Python that has matplotlib: PYTHON if given, else the one on the
# path, else the system's (python3-matplotlib).
py=
for p in ${PYTHON:-} python3 /usr/bin/python3; do
  if "$p" -c 'import matplotlib' 2>/dev/null; then py=$p && break; fi
done
[ -n "$py" ] || { echo "tables.sh: python3-matplotlib is needed" >&2; exit 1; }

out=build/tables
mkdir -p "$out"
n=${N:-10000000}
target=${TARGET:-docs/performance.md}
[ -f "$target" ] || { echo "tables.sh: $target is missing" >&2; exit 1; }
for markers in "$target:gcc" "$target:libcxx" "${README:-README.md}:summary"; do
  grep -q "<!-- bench:${markers##*:}:begin -->" "${markers%:*}" ||
    { echo "tables.sh: ${markers%:*} has no bench:${markers##*:} markers" >&2; exit 1; }
done
# grep -m 1 rather than a pipe into head, whose early exit fails the pipe.
cpu=$(grep -m 1 '^model name' /proc/cpuinfo | sed 's/^model name[[:space:]]*: //')
# The vector instruction sets the kernels and vqsort may use here.
flags=" $(grep -m 1 '^flags' /proc/cpuinfo | sed 's/^flags[[:space:]]*: //') "
sets=
for f in sse4_2 avx2 avx512f avx512bw avx512vl avx512dq; do
  if [[ $flags == *" $f "* ]]; then sets+="${sets:+, }$f"; fi
done
[ -n "$sets" ] || sets="none of SSE4.2, AVX2, AVX-512"
load=$(cut -d ' ' -f 1-3 /proc/loadavg)
# The commit measured; a tree with changes says so, since no commit holds it.
commit=$(git rev-parse --short=12 HEAD 2>/dev/null || echo unknown)
if [ "$commit" != unknown ] && [ -n "$(git status --porcelain --untracked-files=no 2>/dev/null)" ]; then
  commit+=" with uncommitted changes"
fi
command="${RUNS:+RUNS=$RUNS }${N:+N=$N }bench/tables.sh${*:+ $*}"
readme=${README:-README.md}
builds=("gcc bench GCC + libstdc++" "libcxx bench-libcxx Clang + libc++")

for build in "${builds[@]}"; do
  read -r key preset _ <<<"$build"
  echo "==== $preset: build" >&2
  cmake --workflow --preset "$preset" >&2
  echo "==== $preset: benchmark" >&2
  "build/$preset/bench/sequence_bench" --benchmark_out="$out/$key.json" \
    --benchmark_out_format=json "$@" 2> >(tee "$out/$key.log" >&2)
  "$py" bench/render.py "$out/$key.json" >"$out/$key.md"
  echo "==== $preset: whole program against coreutils" >&2
  bench/compare.sh "$n" "build/$preset/shuffle_sort" >"$out/$key-compare.md"
done

plots=()
for build in "${builds[@]}"; do
  read -r key _ label <<<"$build"
  plots+=("$label=$out/$key.json")
done
day=$(date -u +%Y-%m-%d)
"$py" bench/plot.py docs/scaling.png "commit $commit, $day, $cpu ($sets), $command" "${plots[@]}"

"$py" - "$target" "$readme" "$out" "$cpu" "$sets" "$load" "$day" "$commit" "$command" <<'PY'
import json, pathlib, re, sys

sys.path.insert(0, "bench")
from render import NEARLY_SORTED, Results  # noqa: E402

target, readme, out, cpu, sets, load, day, commit, command = sys.argv[1:]
made = (f"Written by `{command}` at commit {commit} on {day}, on {cpu} "
        f"(vector sets: {sets}; load average {load} at the start)")


def replace(path, key, block):
    text = pathlib.Path(path).read_text()
    pattern = re.compile(rf"<!-- bench:{key}:begin -->.*?<!-- bench:{key}:end -->", re.S)
    if not pattern.search(text):
        sys.exit(f"tables.sh: {path} has no bench:{key} markers")
    text = pattern.sub(lambda _: f"<!-- bench:{key}:begin -->\n{block}\n<!-- bench:{key}:end -->", text)
    pathlib.Path(path).write_text(text)


builds = (("gcc", "bench"), ("libcxx", "bench-libcxx"))
results = {}
compare_ratio = {}
for key, preset in builds:
    tables = pathlib.Path(out, f"{key}.md").read_text().strip().split("\n")
    results[key] = Results(str(pathlib.Path(out, f"{key}.json")))
    build = results[key].context["toolchain"]
    compare = pathlib.Path(out, f"{key}-compare.md").read_text().strip()
    mean = re.search(r"^\| time, mean of (\d+) \|[^|]*\|[^|]*\| ([0-9.]+) \|", compare, re.M)
    count = re.search(r"^\| N = (\d+) \|", compare, re.M).group(1)
    compare_ratio[key] = (mean.group(2), mean.group(1), count)
    replace(target, key, "\n".join([
        f"{made}: preset `{preset}`, {build}, Release.",
        "",
        *tables,
        "",
        "**The whole program** (`bench/compare.sh`, hyperfine; this build's `shuffle_sort`)",
        "",
        compare,
    ]))

# The README's summary, from the same run. A row that needs an instruction
# set says which one the machine ran instead.
avx512 = all(s in sets for s in ("avx512f", "avx512bw", "avx512vl"))
dispatched = "AVX-512" if avx512 else "AVX2: the machine has no AVX-512"


def ratio(key, ours, peer):
    r = results[key]
    a, b = r.time(ours), r.time(peer)
    return f"{a / b:.3f}" if isinstance(a, float) and isinstance(b, float) else "not run"


rows = [
    ("`isort` / `std::sort`, shuffled int32", "sort/isort/int32/shuffled/1000000",
     "sort/std_sort/int32/shuffled/1000000"),
    ("`isort` / `pdqsort_branchless`, shuffled int32", "sort/isort/int32/shuffled/1000000",
     "sort/pdqsort_branchless/int32/shuffled/1000000"),
    (f"`isort` / Highway's vqsort, both as they dispatch ({dispatched}), int32",
     "sort/isort/int32/shuffled/1000000", "sort/vqsort/int32/shuffled/1000000"),
    ("`isort` / vqsort, both held to AVX2, int32", "sort/isort_avx2/int32/shuffled/1000000",
     "sort/vqsort_avx2/int32/shuffled/1000000"),
    ("`isort` / `pdqsort_branchless`, a 16-byte record by `&rec::key`",
     "form/record16_projection/isort/1000000", "form/record16_projection/pdqsort_branchless/1000000"),
    (f"`isort` / vqsort as it dispatches ({dispatched}), records of vqsort's K64V64 layout by "
     "`&rec::key`", "form/k64v64_projection/isort/1000000", "form/k64v64_projection/vqsort/1000000"),
    ("`isort` / `pdqsort_branchless`, `std::pair<int32_t, int32_t>`",
     "form/pair_int32/isort/1000000", "form/pair_int32/pdqsort_branchless/1000000"),
    ("`isort` / `pdqsort_branchless`, `std::string`", "form/string/isort/1000000",
     "form/string/pdqsort_branchless/1000000"),
    ("`isort` / Boost's `spreadsort::string_sort`, `std::string`", "form/string/isort/1000000",
     "form/string/spreadsort/1000000"),
    ("`isort` / `pdqsort_branchless`, `std::string` sharing a 24-byte prefix",
     "form/string_prefix/isort/1000000", "form/string_prefix/pdqsort_branchless/1000000"),
    ("`isort`, `std::string` under a lambda / under its own `<`", "form/string_lambda/isort/1000000",
     "form/string/isort/1000000"),
    ("`displaying` / `std::to_chars` + `fwrite`", "list/displaying/1000000",
     "list/to_chars_fwrite/1000000"),
    ("`shuffling` / `std::mt19937` and a fresh `std::uniform_int_distribution` a step, "
     "N = 10^7", "shuffle/shuffling/10000000", "shuffle/plain_loop/10000000"),
]
lines = [f"{made}, both builds Release. Below 1, ours is faster; N = 10^6 unless given.", "",
         "| case | GCC 12 + libstdc++ | Clang 19 + libc++ 19 |", "| --- | ---: | ---: |"]
for label, ours, peer in rows:
    lines.append(f"| {label} | {ratio('gcc', ours, peer)} | {ratio('libcxx', ours, peer)} |")


def nearly_sorted(key, ty, lam):
    """The least and the greatest ratio, over the nearly sorted families, of
    isort to the faster of std::sort and pdqsort_branchless."""
    r, suffix, found = results[key], "_lambda" if lam else "", []
    for p in NEARLY_SORTED:
        times = [r.time(f"sort/{s}{suffix}/{ty}/{p}/1000000")
                 for s in ("isort", "std_sort", "pdqsort_branchless")]
        if all(isinstance(t, float) for t in times):
            found.append(times[0] / min(times[1:]))
    return f"{min(found):.2f} to {max(found):.2f}" if found else "not run"


for ty in ("int32", "int64"):
    for lam, form in ((False, "`<`"), (True, "a lambda")):
        lines.append(f"| `isort` / the faster of `std::sort` and `pdqsort_branchless`, "
                     f"{len(NEARLY_SORTED)} nearly sorted {ty} families, {form} | "
                     f"{nearly_sorted('gcc', ty, lam)} | {nearly_sorted('libcxx', ty, lam)} |")
(g, runs, count), (c, _, _) = compare_ratio["gcc"], compare_ratio["libcxx"]
lines.append(f"| `shuffle_sort {count}` / `seq`, `shuf`, `sort -n`, mean of {runs} | {g} | {c} |")
replace(readme, "summary", "\n".join(lines))
PY
echo "tables.sh: $target, $readme's summary and docs/scaling.png rewritten; raw output in $out" >&2
