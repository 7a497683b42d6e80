#!/usr/bin/env bash
# The benchmarks on the box's CPU: builds them for Debian's mipsel (build-mipsel-bench/,
# Release, against the sysroot scripts/mipsel-build.sh makes in build-mipsel/) and runs
# the start-up pair (the host's code with the plug-in against a bare QWebView program,
# both cross-built), event delivery and keys under qemu-user, each as the CPU-time
# medians of interleaved pairs (qemu's wall time is the emulator's).
#   scripts/bench-mipsel.sh [PAIRS]      5 pairs by default
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
pairs="${1:-5}"
sysroot_build="${KORVEL_MIPSEL_BUILD_DIR:-$korvel_here/build-mipsel}"
sysroot="$sysroot_build/sysroot"
build="${KORVEL_MIPSEL_BENCH_DIR:-$korvel_here/build-mipsel-bench}"

KORVEL_MIPSEL_BUILD_DIR="$sysroot_build" "$korvel_here/scripts/mipsel-build.sh" --sysroot-only

# Google Benchmark for mipsel, unpacked into the sysroot once (the tests do not need it).
if [ ! -f "$sysroot/.benchmark" ]; then
  work="$(mktemp -d)"
  trap 'rm -rf "$work"' EXIT
  (cd "$work" && apt-get -q download libbenchmark-dev:mipsel libbenchmark1debian:mipsel > download.log 2>&1) ||
    { cat "$work/download.log" >&2; exit 1; }
  for deb in "$work"/*.deb; do
    dpkg-deb -x "$deb" "$sysroot"
  done
  touch "$sysroot/.benchmark"
fi

[ -f "$build/CMakeCache.txt" ] ||
  korvel_configure mipsel-bench "$build" -DKORVEL_MIPSEL_SYSROOT="$sysroot"
korvel_build "$build" bench_events bench_keys bench_startup bench_hostview bench_bareview

qemu=(qemu-mipsel -L "$sysroot" -E LD_PRELOAD=/usr/lib/mipsel-linux-gnu/libqemufixes.so)
export KORVEL_BENCH_EMULATOR="${qemu[*]}"
uptime
for b in startup events keys; do
  "${qemu[@]}" "$build/bin/bench_$b" --cpu-pairs "$pairs" 2>/dev/null
done
