#!/usr/bin/env python3
# SPDX-License-Identifier: BSL-1.0
"""Breaks the code on purpose, one fault at a time, and checks that the test
suite catches each fault.

Each fault in faults.py is a list of edits of the source (a file, a text
that must occur in it exactly once, and its replacement) and the tests that
should catch it. For each fault the script applies the edits, builds the
debug test preset, runs the suite (or the tests the fault names), restores
the files, and reports which tests failed. It runs on demand; CI runs only
its check that every fault still applies:

    python3 tests/mutation/run.py [--preset debug] [fault-name ...]
    python3 tests/mutation/run.py --check


A fault that only a sanitizer sees names its own preset ("asan").

A fault that no test catches, or that breaks only the build where the
fault list says a test should catch it, is reported as missed, and the
script exits with status 1.
"""
import argparse
import os
import pathlib
import subprocess
import sys

sys.path.insert(0, str(pathlib.Path(__file__).parent))
from faults import FAULTS  # noqa: E402

ROOT = pathlib.Path(__file__).resolve().parents[2]
# Every core this process may use builds and tests: each fault rebuilds the
# suite.
JOBS = f"-j{len(os.sched_getaffinity(0))}"


def run(cmd, **kw):
    return subprocess.run(cmd, cwd=ROOT, capture_output=True, text=True, **kw)


def failed_tests(build_dir, test_filter):
    cmd = ["ctest", "--test-dir", str(build_dir), JOBS, "--timeout", "60"]
    if test_filter:
        cmd += ["-R", test_filter]
    out = run(cmd).stdout
    failed = []
    for line in out.splitlines():
        # "  12 - Sorting.Foo (Failed)" in ctest's summary
        # Skipped and disabled tests are listed the same way; they did not fail.
        if " - " in line and line.rstrip().endswith(")") and not any(
                word in line for word in ("Passed", "Skipped", "Disabled", "Not Run")):
            name = line.split(" - ", 1)[1].rsplit(" (", 1)[0].strip()
            failed.append(name)
    return failed


def check_anchors():
    """Returns 0 if the text each fault replaces stands exactly once in its
    file, so that every fault still applies; else prints the ones that do
    not and returns 1."""
    stale = []
    for fault in FAULTS:
        for path, old, _ in fault["edits"]:
            count = (ROOT / path).read_text().count(old)
            if count != 1:
                stale.append(f"{fault['name']}: its text occurs {count} times in {path}")
    for line in stale:
        print(line)
    print(f"{len(FAULTS)} faults: " +
          (f"{len(stale)} of their edits do not apply" if stale else "every edit applies"))
    return 1 if stale else 0


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--preset", default="debug")
    ap.add_argument("--check", action="store_true",
                    help="only check that every edit's text occurs once in its file")
    ap.add_argument("names", nargs="*")
    args = ap.parse_args()
    if args.check:
        sys.exit(check_anchors())
    configured = set()

    def build_dir_of(preset):
        if preset not in configured:
            if run(["cmake", "--preset", preset]).returncode != 0:
                sys.exit("cannot configure the preset " + preset)
            configured.add(preset)
        return ROOT / "build" / preset

    rows = []
    for fault in FAULTS:
        if args.names and fault["name"] not in args.names:
            continue
        # Faults that only a sanitizer can see name the preset that has it.
        build_dir = build_dir_of(fault.get("preset", args.preset))
        originals = {}
        try:
            for path, old, new in fault["edits"]:
                f = ROOT / path
                if f not in originals:
                    originals[f] = f.read_text()
                text = f.read_text()
                if text.count(old) != 1:
                    raise SystemExit(f"{fault['name']}: the text to replace occurs "
                                     f"{text.count(old)} times in {path}")
                f.write_text(text.replace(old, new))
            build = run(["cmake", "--build", str(build_dir), JOBS])
            if build.returncode != 0:
                caught = ["(the build)"]
            else:
                caught = failed_tests(build_dir, fault.get("filter", ""))
        finally:
            for f, text in originals.items():
                f.write_text(text)
        expected = fault["caught_by"]
        ok = any(e in c for c in caught for e in expected)
        rows.append((fault["name"], ", ".join(caught) or "nothing", ok))
        print(f"{'caught' if ok else 'MISSED'}  {fault['name']}: {', '.join(caught) or 'nothing'}",
              flush=True)

    for preset in configured:  # the unbroken builds again
        run(["cmake", "--build", str(ROOT / "build" / preset), JOBS])
    print("\n| fault | caught by |\n| --- | --- |")
    for name, caught, ok in rows:
        print(f"| {name} | {caught if ok else 'MISSED (' + caught + ')'} |")
    sys.exit(0 if all(ok for _, _, ok in rows) else 1)


if __name__ == "__main__":
    main()
