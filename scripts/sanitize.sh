#!/usr/bin/env bash
# Builds the sanitizer build (scripts/asan-build.sh) and runs the whole test suite in it:
# every test under ASan, UBSan and LeakSanitizer, the fuzz targets' corpora included.
# Arguments go to ctest.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$korvel_here/scripts/asan-build.sh"
cd "${KORVEL_ASAN_BUILD_DIR:-$korvel_here/build-asan}"
ctest --output-on-failure -j"$korvel_jobs" "$@"
