#!/usr/bin/env bash
# scripts/fuzz.sh [--at-once] [SECONDS] [TARGET...]
# Runs each fuzz target (all of them by default) for SECONDS (default 60), two at a
# time (with --at-once: all of them at the same time, one core each), starting from its
# corpus in tests/fuzz/corpus/. Inputs are up to 64 KiB (the manifest's up to 256 KiB,
# deep enough to pass the manifest's nesting limit); KORVEL_FUZZ_MAX_LEN sets one limit
# for all. New inputs go to
# build-asan/fuzz/corpus/TARGET, inputs that break something to build-asan/fuzz/TARGET-*;
# the last lines of each run (executions, coverage) are printed. Fails if any target
# found something.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
batch=2
if [ "${1:-}" = "--at-once" ]; then
  batch=0
  shift
fi
seconds="${1:-60}"
shift || true
targets=("$@")
((${#targets[@]})) || targets=(fuzz_manifest fuzz_settings fuzz_debuglevel fuzz_jsontext fuzz_listing fuzz_devicefile)
((batch)) || batch=${#targets[@]}
build="${KORVEL_ASAN_BUILD_DIR:-$here/build-asan}"
"$here/scripts/asan-build.sh"

supp="$here/tests/sanitizers"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="malloc_context_size=2:detect_stack_use_after_return=0"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
# The targets write the files they read; memory is faster than the disk for that.
[ -n "${TMPDIR:-}" ] || { [ -w /dev/shm ] && export TMPDIR=/dev/shm; } || true

out="$build/fuzz"
mkdir -p "$out"
run() {
  local target="$1"
  mkdir -p "$out/corpus/$target"
  local dict=()
  [ -f "$here/tests/fuzz/$target.dict" ] && dict=("-dict=$here/tests/fuzz/$target.dict")
  local max_len=65536
  [ "$target" = fuzz_manifest ] && max_len=262144
  max_len="${KORVEL_FUZZ_MAX_LEN:-$max_len}"
  nice "$build/tests/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    -max_len="$max_len" -print_final_stats=1 -artifact_prefix="$out/$target-" "${dict[@]}" \
    "$out/corpus/$target" "$here/tests/fuzz/corpus/$target" > "$out/$target.log" 2>&1
}

failed=()
for ((i = 0; i < ${#targets[@]}; i += batch)); do
  pids=()
  for target in "${targets[@]:i:batch}"; do
    run "$target" & pids+=("$!:$target")
  done
  for entry in "${pids[@]}"; do
    wait "${entry%%:*}" || failed+=("${entry#*:}")
  done
done

for target in "${targets[@]}"; do
  echo "== $target"
  grep -E '^#[0-9]+.*(DONE|cov:)' "$out/$target.log" | tail -n 1 || true
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$out/$target.log" || true
done
if ((${#failed[@]})); then
  echo "Found something: ${failed[*]} (logs and inputs in $out)" >&2
  exit 1
fi
