#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# Puts the source of Google Benchmark into DIR: Debian's source package, the
# one libbenchmark-dev is built from, with Debian's patches applied. A libc++
# build compiles it with its own standard library (bench/CMakeLists.txt).
# The machine's apt entries are read again as source entries ("deb-src"), the
# same mirrors, through a private list folder: the system's apt setup and
# package lists are left as they are. Needs apt-get and dpkg-source
# (dpkg-dev).
#
#   bench/fetch-benchmark.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dest=$1
for tool in apt-get dpkg-source; do
  command -v "$tool" >/dev/null || { echo "fetch-benchmark.sh: $tool is needed" >&2; exit 1; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/source"
for f in /etc/apt/sources.list.d/*.sources; do
  [ -e "$f" ] && sed -E 's/^Types:.*/Types: deb-src/' "$f" >"$work/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -e "$f" ] && sed -nE 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >"$work/parts/$(basename "$f").list"
done
apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$work/parts"
  -o Dir::State::Lists="$work/lists" -o Dir::Cache="$work/cache" -o APT::Sandbox::User="$(id -un)")
# An entry without sources (a third-party mirror) only warns; the fetch below
# is what must succeed.
"${apt[@]}" update >&2 || true
(cd "$work/source" && "${apt[@]}" source benchmark >&2)
tree=$(find "$work/source" -mindepth 1 -maxdepth 1 -type d -name 'benchmark-*' | head -n 1)
[ -n "$tree" ] && [ -f "$tree/CMakeLists.txt" ] || { echo "fetch-benchmark.sh: no source tree fetched" >&2; exit 1; }
mkdir -p "$(dirname "$dest")"
rm -rf "$dest"
mv "$tree" "$dest"
echo "fetch-benchmark.sh: $(basename "$tree") in $dest" >&2
