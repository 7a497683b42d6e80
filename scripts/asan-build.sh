#!/usr/bin/env bash
# Installs what the sanitizer build needs on Debian 12 (only what is missing), then
# configures and builds it with clang into build-asan/: ASan and UBSan on our code,
# and the fuzz targets. Quiet when everything is in place.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${KORVEL_ASAN_BUILD_DIR:-$korvel_here/build-asan}"

# What scripts/setup.sh installs, and clang with libFuzzer and the sanitizer runtimes.
korvel_install_missing cmake make git pkg-config python3 qtbase5-dev libqt5webkit5-dev libqt5websockets5-dev openssl \
  ca-certificates fonts-dejavu-core clang libclang-rt-14-dev
[ -f "$build/CMakeCache.txt" ] ||
  korvel_configure sanitize "$build"
korvel_build "$build"
