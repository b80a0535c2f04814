#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# A fuzzing campaign: runs each fuzz target on every core for a number of
# executions or a time, adds to the committed seeds each new input that
# reaches code they do not, and reports each target's executions, coverage
# and findings.
#
#   tests/fuzz/run.sh [--runs N | --time SECONDS] [--jobs J] [--keep] [target ...]
#
#   --runs N     about N executions per target in all (default 1000000),
#                shared among the jobs
#   --time S     instead, S seconds per target
#   --jobs J     parallel fuzzer processes (default: the number of cores)
#   --keep       leave tests/fuzz/corpus as it is; the merged corpus is
#                then only written under build/fuzz/campaign
#   target       count, sort, sort_simde (the sort with the AVX-512 set
#                built on SIMDe, on the sort's seeds; x86-64 only) or
#                listing (default: all that this build has)
#
# Builds the fuzz preset first. Work goes to build/fuzz/campaign/<target>:
# the new inputs, each job's log, and any failing input (crash-*, leak-*,
# timeout-*, oom-*). Exits 1 when a target found a failure.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

runs=1000000
seconds=
jobs=$(nproc)
keep=
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --time) seconds=$2; shift 2 ;;
    --jobs) jobs=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    -h|--help) sed -n '3,22p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) echo "run.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done
cmake --workflow --preset fuzz >/dev/null

if [ ${#targets[@]} -eq 0 ]; then
  targets=(count sort listing)
  [ ! -x "$root/build/fuzz/tests/fuzz/sort_simde_fuzz" ] || targets+=(sort_simde)
fi

# The sort target's many instantiations give libFuzzer some 60 000 features,
# and its entropic schedule's bookkeeping then took three quarters of the
# time: the plain schedule runs four times as many inputs.
options_for() {
  case $1 in
    sort | sort_simde) echo -max_len=1024 -entropic=0 ;;
    *) echo -max_len=1024 ;;
  esac
}

status=0
report=()
for target in "${targets[@]}"; do
  fuzzer=$root/build/fuzz/tests/fuzz/${target}_fuzz
  seeds=$root/tests/fuzz/corpus/${target%_simde}
  work=$root/build/fuzz/campaign/$target
  [ -x "$fuzzer" ] || { echo "run.sh: no fuzz target $target" >&2; exit 2; }
  rm -rf "$work"
  mkdir -p "$work/corpus" "$work/logs" "$work/artifacts" "$work/merged"

  # Every seed first: a seed that fails is a finding already.
  if ! "$fuzzer" -runs=0 $(options_for "$target") "$seeds" >"$work/seeds.log" 2>&1; then
    tail -n 30 "$work/seeds.log" >&2
    echo "run.sh: $target fails on a committed seed" >&2
    exit 1
  fi
  limit=(-runs=$(((runs + jobs - 1) / jobs)))
  [ -z "$seconds" ] || limit=(-max_total_time="$seconds")
  if [ -n "$seconds" ]; then amount="$seconds s"; else amount="$runs executions"; fi
  echo "== $target: $jobs jobs, $amount" >&2
  # Each job writes fuzz-<n>.log into the folder it starts in. A job that
  # finds a failure stops; the others run on.
  (cd "$work/logs" && "$fuzzer" -jobs="$jobs" -workers="$jobs" "${limit[@]}" $(options_for "$target") \
    -print_final_stats=1 -artifact_prefix="$work/artifacts/" "$work/corpus" "$seeds" >/dev/null 2>&1) || true

  executions=$(cat "$work"/logs/fuzz-*.log | awk '/^stat::number_of_executed_units:/ { n += $2 } END { print n + 0 }')
  findings=$(find "$work/artifacts" -type f | wc -l)
  # The seeds, and of the new inputs those that reach an edge the seeds do
  # not. Edges alone, not their hit counts, keep the committed corpus small.
  cp "$seeds"/* "$work/merged/"
  "$fuzzer" -merge=1 -use_counters=0 $(options_for "$target") "$work/merged" "$work/corpus" >"$work/merge.log" 2>&1
  coverage=$("$fuzzer" -runs=0 $(options_for "$target") "$work/merged" 2>&1 |
    sed -n 's/.*INITED cov: \([0-9]*\) ft: \([0-9]*\) corp: \([0-9]*\).*/\1 edges, \2 features, \3 inputs/p')
  [ -n "$keep" ] || cp -n "$work/merged"/* "$seeds/"
  report+=("| $target | $executions | $coverage | $findings |")
  if [ "$findings" -gt 0 ]; then
    status=1
    find "$work/artifacts" -type f -printf '%p\n' >&2
    grep -h -A 12 -E '^==[0-9]+==ERROR|runtime error|deadly signal' "$work"/logs/fuzz-*.log | head -n 60 >&2 || true
  fi
done

echo "| target | executions | coverage of the merged corpus | findings |"
echo "| --- | ---: | --- | ---: |"
printf '%s\n' "${report[@]}"
exit $status
