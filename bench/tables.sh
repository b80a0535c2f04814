#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# Regenerates the performance tables in docs/performance.md and
# docs/scaling.png, all from one run: builds both benchmark presets (`bench`:
# GCC + libstdc++, `bench-libcxx`: Clang 19 + libc++ 19), runs each
# benchmark, renders its JSON (render.py), runs the whole-program comparison
# (compare.sh) on each build's own shuffle_sort, and writes each build's
# tables between its markers in the target file:
#   <!-- bench:gcc:begin --> ... <!-- bench:gcc:end -->
#   <!-- bench:libcxx:begin --> ... <!-- bench:libcxx:end -->
# The file is rewritten only when every run, every result check and every
# rendering passed. Raw output (logs, JSON, tables) stays in build/tables/.
#
#   bench/tables.sh                   the full run
#   bench/tables.sh --huge            benchmark flags are passed on: --huge adds 10^8
#   RUNS=10 bench/tables.sh           timed runs of each program in compare.sh (default 5)
#   N=1000000 bench/tables.sh         the count compare.sh runs the program with (default 10^7)
#   TARGET=other.md bench/tables.sh   the file whose markers get the tables (default docs/performance.md)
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
cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -n 1)
load=$(cut -d ' ' -f 1-3 /proc/loadavg)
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
"$py" bench/plot.py docs/scaling.png "${plots[@]}"

"$py" - "$target" "$out" "$cpu" "$load" "$(date -u +%Y-%m-%d)" <<'PY'
import json, pathlib, re, sys

target, out, cpu, load, day = sys.argv[1:]
text = pathlib.Path(target).read_text()
for key, preset in (("gcc", "bench"), ("libcxx", "bench-libcxx")):
    tables = pathlib.Path(out, f"{key}.md").read_text().strip().split("\n")
    build = json.loads(pathlib.Path(out, f"{key}.json").read_text())["context"]["toolchain"]
    compare = pathlib.Path(out, f"{key}-compare.md").read_text().strip()
    block = "\n".join([
        f"<!-- bench:{key}:begin -->",
        f"Written by `bench/tables.sh` on {day}: preset `{preset}`, {build}, Release,",
        f"on {cpu} (load average {load} at the start).",
        "",
        *tables,
        "",
        "**The whole program** (`bench/compare.sh`, hyperfine; this build's `shuffle_sort`)",
        "",
        compare,
        f"<!-- bench:{key}:end -->",
    ])
    pattern = re.compile(rf"<!-- bench:{key}:begin -->.*?<!-- bench:{key}:end -->", re.S)
    if not pattern.search(text):
        sys.exit(f"tables.sh: {target} has no bench:{key} markers")
    text = pattern.sub(lambda _: block, text)
pathlib.Path(target).write_text(text)
PY
echo "tables.sh: $target and docs/scaling.png rewritten; raw output in $out" >&2
