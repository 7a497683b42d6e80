#!/usr/bin/env bash
# Builds a Release tree (build-bench/) and runs the benchmarks: each measures our path
# and the bare engine's in one run and prints the ratio with its target.
#   scripts/bench.sh                  slot calls, event delivery, start-up, keys (wall time)
#   scripts/bench.sh slotcalls|events|startup|keys [Google Benchmark options]
#   scripts/bench.sh --callgrind      instructions: slot calls, events, lists as they grow,
#                                     keys, and start-up of whole processes, under valgrind
# Wall-clock numbers need a quiet machine (uptime shows the load); instruction
# counts repeat whatever else runs, and the targets are judged by them.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BENCH_DIR:-$here/build-bench}"
KORVEL_BUILD_DIR="$build" KORVEL_PRESET=bench "$here/scripts/setup.sh"
bin="$build/bin"

what="${1:-all}"
[ $# -gt 0 ] && shift
case "$what" in
  --callgrind)
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    for b in slotcalls events scaling keys; do
      if ! valgrind --tool=callgrind --log-file="$out/valgrind.log" --callgrind-out-file="$out/cg.out" \
          "$bin/bench_$b" --callgrind "$out" 2>/dev/null; then
        cat "$out/valgrind.log" >&2
        exit 1
      fi
    done
    # Each start-up is a process of its own under valgrind.
    "$bin/bench_startup" --callgrind "$out" 2>/dev/null
    ;;
  slotcalls|events|startup|keys)
    uptime
    "$bin/bench_$what" "$@" 2>/dev/null
    ;;
  all)
    uptime
    for b in slotcalls events startup keys; do
      "$bin/bench_$b" "$@" 2>/dev/null
    done
    ;;
  *)
    echo "usage: scripts/bench.sh [--callgrind | slotcalls | events | startup | keys] [Google Benchmark options]" >&2
    exit 2
    ;;
esac
