#!/usr/bin/env python3
"""Plots ns per element against N from the benchmark's JSON output.

    build/bench/bench/sequence_bench --benchmark_out=bench.json --benchmark_out_format=json
    python3 bench/plot.py bench.json docs/scaling.png
"""
import collections
import json
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402


def main(source, target):
    # Fastest repetition of each benchmark, in seconds per iteration.
    best = {}
    for b in json.load(open(source))["benchmarks"]:
        if b.get("run_type") != "iteration" or b.get("error_occurred"):
            continue
        scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}[b["time_unit"]]
        name = b["run_name"]
        best[name] = min(best.get(name, float("inf")), b["real_time"] * scale)

    series = collections.defaultdict(dict)  # (group, algorithm) -> {n: ns per element}
    for name, t in best.items():
        parts = name.split("/")
        group, algorithm, n = parts[0], parts[1], int(parts[-1])
        if group == "sort" and parts[2] != "shuffled":
            continue
        series[(group, algorithm)][n] = t / n * 1e9

    titles = {"sort": "sort, shuffled int32", "shuffle": "shuffle, int32", "list": "listing to /dev/null"}
    fig, axes = plt.subplots(1, 3, figsize=(15, 4.5))
    for ax, group in zip(axes, ["sort", "shuffle", "list"]):
        for (g, algorithm), points in sorted(series.items()):
            if g != group:
                continue
            ns = sorted(points)
            ax.plot(ns, [points[n] for n in ns], marker="o", label=algorithm)
        ax.set_xscale("log")
        ax.set_xlabel("N (elements)")
        ax.set_ylabel("ns per element")
        ax.set_title(titles[group])
        ax.grid(True, which="both", alpha=0.3)
        ax.legend()
    fig.tight_layout()
    fig.savefig(target, dpi=100)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
