#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Plots ns per element against N from the benchmark's JSON output, one
line style per build (the first solid, the next dashed).

    build/bench/bench/sequence_bench --benchmark_out=gcc.json --benchmark_out_format=json
    python3 bench/plot.py docs/scaling.png "note" "GCC + libstdc++=gcc.json" ["Clang + libc++=clang.json" ...]

The note (the commit, the date, the machine) is the figure's title. Each
panel's legend stands below it, off the curves.
"""
import collections
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

from render import Results  # noqa: E402  (beside this script)

STYLES = ["-", "--", ":", "-."]
TITLES = {"sort": "sort, shuffled int32", "shuffle": "shuffle, int32", "list": "listing to /dev/null"}


def series(best):
    """(group, algorithm) -> {n: ns per element}, for the cases the plot shows."""
    out = collections.defaultdict(dict)
    for name, t in best.items():
        parts = name.split("/")
        group, algorithm, n = parts[0], parts[1], int(parts[-1])
        if group not in TITLES or (group == "sort" and parts[2:4] != ["int32", "shuffled"]):
            continue
        if group == "sort" and "_" in algorithm and algorithm.startswith("isort"):
            continue  # the comparison and projection forms: beside the point here
        out[(group, algorithm)][n] = t / n * 1e9
    return out


def main(target, note, builds):
    fig, axes = plt.subplots(1, 3, figsize=(16, 7))
    colors = {}
    for index, build in enumerate(builds):
        label, _, source = build.partition("=")
        style = STYLES[index % len(STYLES)]
        for (group, algorithm), points in sorted(series(Results(source).best).items()):
            ax = axes[list(TITLES).index(group)]
            color = colors.setdefault((group, algorithm), f"C{len([k for k in colors if k[0] == group])}")
            ns = sorted(points)
            ax.plot(ns, [points[n] for n in ns], style, marker="o", markersize=3, color=color,
                    label=f"{algorithm} ({label})")
    for ax, title in zip(axes, TITLES.values()):
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_xlabel("N (elements)")
        ax.set_ylabel("ns per element")
        ax.set_title(title)
        ax.grid(True, which="both", alpha=0.3)
        ax.legend(fontsize=7, loc="upper center", bbox_to_anchor=(0.5, -0.14), ncol=2, frameon=False)
    fig.suptitle(note, fontsize=9)
    fig.tight_layout()
    fig.savefig(target, dpi=100, bbox_inches="tight")


if __name__ == "__main__":
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
