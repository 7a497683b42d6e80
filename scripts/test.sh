#!/usr/bin/env bash
# Sets up, builds and runs the whole test suite through CTest.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$korvel_here/scripts/setup.sh"
cd "${KORVEL_BUILD_DIR:-$korvel_here/build}"
ctest --output-on-failure -j"$korvel_jobs" "$@"
