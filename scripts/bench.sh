#!/usr/bin/env bash
# Builds a Release tree (build-bench/) and runs the benchmarks: each measures our path
# and the bare engine's in one run and prints the ratio with its target.
#   scripts/bench.sh                  slot calls, event delivery, start-up (wall time)
#   scripts/bench.sh slotcalls|events|startup [Google Benchmark options]
#   scripts/bench.sh --callgrind      instructions per slot call and per event, under valgrind
# Wall-clock numbers need a quiet machine (uptime shows the load); instruction
# counts repeat whatever else runs.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BENCH_DIR:-$here/build-bench}"
KORVEL_BUILD_DIR="$build" KORVEL_BUILD_TYPE=Release "$here/scripts/setup.sh"
bin="$build/bin"

what="${1:-all}"
[ $# -gt 0 ] && shift
case "$what" in
  --callgrind)
    out="$(mktemp -d)"
    trap 'rm -rf "$out"' EXIT
    for b in slotcalls events; do
      if ! valgrind --tool=callgrind --log-file="$out/valgrind.log" --callgrind-out-file="$out/cg.out" \
          "$bin/bench_$b" --callgrind "$out" 2>/dev/null; then
        cat "$out/valgrind.log" >&2
        exit 1
      fi
    done
    ;;
  slotcalls|events|startup)
    uptime
    "$bin/bench_$what" "$@" 2>/dev/null
    ;;
  all)
    uptime
    for b in slotcalls events startup; do
      "$bin/bench_$b" "$@" 2>/dev/null
    done
    ;;
  *)
    echo "usage: scripts/bench.sh [--callgrind | slotcalls | events | startup] [Google Benchmark options]" >&2
    exit 2
    ;;
esac
