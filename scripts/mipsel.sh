#!/usr/bin/env bash
# Builds for the box's CPU (scripts/mipsel-build.sh: Debian's mipsel, build-mipsel/) and
# runs the tests under qemu-user through CTest. Arguments go to ctest.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
"$korvel_here/scripts/mipsel-build.sh"
cd "${KORVEL_MIPSEL_BUILD_DIR:-$korvel_here/build-mipsel}"
ctest --output-on-failure -j"$korvel_jobs" "$@"
