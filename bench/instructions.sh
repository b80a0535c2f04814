#!/usr/bin/env bash
# SPDX-License-Identifier: BSL-1.0
# Executed instructions per element of sorting shuffled keys on 64-bit ARM
# (NEON), counted under user-mode emulation, where timings mean nothing and
# instruction counts do: isort (NEON kernels), isort's scalar kernels,
# std::sort and Highway's vqsort. Prints a Markdown table.
#
#   bench/instructions.sh [work folder]              (default build/instructions)
#   SIZES="100000 1000000" TYPES=int32 bench/instructions.sh
#                         (defaults: 100000 1000000 10000000, int32 int64 float)
#
# Each count has the count of the same program run without the sort (which
# still makes the keys and checks them) taken off. Every run is on an
# emulated CPU without SVE, so that vqsort runs its NEON code as isort does.
# Counts differ from run to run by some ten thousand instructions, even for
# std::sort, so the figures at 10^5 move by a few tenths.
#
# What is fetched stays in the work folder, so that a rerun reuses it:
# qemu's instruction-counting plugin, built from Debian's qemu source
# package (of which only the plugin and its header are unpacked), and
# Debian's arm64 Highway, unpacked beside the system's.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p "${1:-build/instructions}"
work=$(realpath "${1:-build/instructions}")
sizes=${SIZES:-100000 1000000 10000000}
types=${TYPES:-int32 int64 float}
sorts=(isort scalar std vqsort)

packages=(g++-aarch64-linux-gnu qemu-user gcc libglib2.0-dev pkg-config xz-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >&2
fi

# apt-get with lists, cache and status of its own under the work folder,
# leaving the system's untouched.
apt_private() {
  local dir=$work/apt-$1
  shift
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  touch "$dir/status"
  apt-get -qq -o APT::Sandbox::User=root -o Dir::State::Lists="$dir/lists" \
    -o Dir::State::status="$dir/status" -o Dir::Cache="$dir/cache" "$@"
}

# The plugin, from the source package of the qemu that is installed: a
# deb-src line for the mirror and suite that the system's lists name.
plugin=$work/libinsn.so
if [ ! -e "$plugin" ]; then
  echo "fetching qemu's source package for its plugin" >&2
  mirror=$({ cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    grep -v '^ *#' | grep -oE 'https?://[^ ]*/debian/?( |$)' | head -n 1 | tr -d ' ')
  suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
  echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main" >"$work/sources.list"
  src=(-o Dir::Etc::SourceList="$work/sources.list" -o Dir::Etc::SourceParts=/dev/null)
  apt_private src "${src[@]}" update
  mkdir -p "$work/qemu-source"
  (cd "$work/qemu-source" && apt_private src "${src[@]}" source --download-only qemu >&2)
  orig=$(ls "$work"/qemu-source/qemu_*.orig.tar.* | head -n 1)
  rm -rf "$work/qemu"
  mkdir -p "$work/qemu"
  tar -xf "$orig" -C "$work/qemu" --strip-components=1 --wildcards '*/tests/plugin/insn.c' '*/include/qemu/qemu-plugin.h'
  # shellcheck disable=SC2046  # pkg-config's flags are words
  gcc -shared -fPIC -O2 -I"$work/qemu/include/qemu" $(pkg-config --cflags glib-2.0) \
    "$work/qemu/tests/plugin/insn.c" -o "$plugin" $(pkg-config --libs glib-2.0)
fi

# Highway for arm64, the same version as the host's libhwy-dev where it has
# one, through a package list of arm64 alone (as .ci/run fetches libc++).
hwy=$work/hwy-arm64
if [ ! -e "$hwy/usr/lib/aarch64-linux-gnu/libhwy_contrib.so" ]; then
  echo "fetching Highway for arm64" >&2
  arm64=(-o APT::Architecture=arm64 -o APT::Architectures::=arm64)
  apt_private arm64 "${arm64[@]}" update
  version=$(dpkg-query -W -f='${Version}' libhwy-dev 2>/dev/null || true)
  mkdir -p "$work/debs"
  (cd "$work/debs" && apt_private arm64 "${arm64[@]}" download libhwy-dev${version:+=$version} libhwy1${version:+=$version} >&2)
  rm -rf "$hwy.partial"
  for deb in "$work"/debs/libhwy*.deb; do dpkg-deb -x "$deb" "$hwy.partial"; done
  mv "$hwy.partial" "$hwy"
fi
hwy_lib=$hwy/usr/lib/aarch64-linux-gnu
hwy_version=$(ls "$work"/debs/libhwy-dev_*.deb | sed 's/.*libhwy-dev_\([^_]*\)_.*/\1/')

bin=$work/instructions
flags=(-O3 -DNDEBUG -std=c++20)
if [ ! -e "$bin" ] || [ -n "$(find src bench/instructions.cpp -newer "$bin" -name '*.?pp')" ]; then
  echo "building" >&2
  aarch64-linux-gnu-g++ "${flags[@]}" -Isrc -isystem "$hwy/usr/include" bench/instructions.cpp \
    -o "$bin" -L"$hwy_lib" -lhwy_contrib -lhwy
fi

# shellcheck disable=SC2054  # -cpu takes its options after commas
qemu=(qemu-aarch64 -cpu max,sve=off -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH="$hwy_lib")
# The instructions one run executes.
count() {
  local log=$work/insn.log
  "${qemu[@]}" -plugin "$plugin",inline=on -d plugin -D "$log" "$bin" "$@" 2>"$work/stderr.log" || {
    echo "instructions $*: failed" >&2
    cat "$work/stderr.log" >&2
    exit 1
  }
  sed -n 's/^insns: \([0-9]*\)$/\1/p' "$log"
}

header="| keys | n |"
rule="| --- | ---: |"
for s in "${sorts[@]}"; do header+=" $s |" && rule+=" ---: |"; done
header+=" isort / vqsort |" && rule+=" ---: |"
rows=()
start=$SECONDS
for t in $types; do
  for n in $sizes; do
    base=$(count none "$t" "$n")
    row="| $t | $n |"
    declare -A per=()
    for s in "${sorts[@]}"; do
      total=$(count "$s" "$t" "$n")
      per[$s]=$(awk -v a="$total" -v b="$base" -v n="$n" 'BEGIN { printf "%.1f", (a - b) / n }')
      row+=" ${per[$s]} |"
    done
    row+=" $(awk -v a="${per[isort]}" -v b="${per[vqsort]}" 'BEGIN { printf "%.2f", a / b }') |"
    rows+=("$row")
    echo "$row" >&2
  done
done
target=$(sed -n 's/^vqsort: //p' "$work/stderr.log")

echo "Executed instructions per element, setup taken off, sorting uniformly random keys (std::mt19937_64,"
echo "fixed seed; float: the int32 keys converted) on aarch64 under qemu-aarch64 $(qemu-aarch64 --version | sed -n 's/.*version \([^ ]*\).*/\1/p;q')"
echo "(-cpu max,sve=off), built by $(aarch64-linux-gnu-g++ -dumpfullversion) aarch64-linux-gnu-g++ ${flags[*]};"
echo "isort with its NEON kernels, scalar = isort's scalar kernels, vqsort = Highway $hwy_version ($target)."
echo "Reproduce with: ${SIZES:+SIZES=\"$SIZES\" }${TYPES:+TYPES=\"$TYPES\" }bench/instructions.sh (the counting took $((SECONDS - start)) s)."
echo
echo "$header"
echo "$rule"
printf '%s\n' "${rows[@]}"
