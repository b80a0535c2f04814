#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# Whole-program comparison in one run: shuffle_sort N against the GNU
# coreutils pipeline that does the same job through files (seq, shuf,
# sort -n), timed by hyperfine, with peak resident memory from
# /usr/bin/time -v. Prints a Markdown table of ratios.
#
#   bench/compare.sh [N] [path to shuffle_sort]     (defaults: 10000000, build/release/shuffle_sort)
#   RUNS=10 bench/compare.sh                        (timed runs of each, default 5)
set -euo pipefail
n=${1:-10000000}
prog=$(realpath "${2:-build/release/shuffle_sort}")
runs=${RUNS:-5}
for tool in hyperfine /usr/bin/time python3 seq shuf sort; do
  command -v "$tool" >/dev/null || { echo "compare.sh: $tool is needed" >&2; exit 1; }
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
pipeline="seq $n > $tmp/a && shuf $tmp/a > $tmp/b && sort -n $tmp/b > $tmp/c"

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$tmp/times.json" \
  -n shuffle_sort "$prog $n > /dev/null" \
  -n coreutils "$pipeline" >&2

peak() {  # peak resident set of a command, in KiB
  /usr/bin/time -v sh -c "$1" 2>&1 >/dev/null | awk '/Maximum resident set size/ {print $NF}'
}
ours_kib=$(peak "$prog $n")
sort_kib=$(seq "$n" | shuf > "$tmp/b" && peak "sort -n $tmp/b > $tmp/c")

python3 - "$tmp/times.json" "$n" "$ours_kib" "$sort_kib" <<'PY'
import json, sys
times, n, ours_kib, sort_kib = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
r = {x["command"]: x for x in json.load(open(times))["results"]}
ours, peer = r["shuffle_sort"], r["coreutils"]
budget = 4 * n + 4 * 2**20
print(f"| N = {n} | shuffle_sort | coreutils seq, shuf, sort -n | ratio | target |")
print("| --- | --- | --- | --- | --- |")
ratio = ours["mean"] / peer["mean"]
print(f"| time, mean of {len(ours['times'])} | {ours['mean']:.3f} s | {peer['mean']:.3f} s | {ratio:.3f} | 0.1 {'met' if ratio <= 0.1 else 'MISSED'} |")
print(f"| time, fastest | {ours['min']:.3f} s | {peer['min']:.3f} s | {ours['min'] / peer['min']:.3f} | |")
mem = ours_kib * 1024
print(f"| peak resident memory | {mem / 2**20:.1f} MiB | {sort_kib / 1024:.1f} MiB (sort -n) | {ours_kib / sort_kib:.3f} | "
      f"4N + 4 MiB = {budget / 2**20:.1f} MiB {'met' if mem <= budget else 'MISSED'} |")
PY
