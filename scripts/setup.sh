#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (only what is missing),
# then configures and builds into build/. Quiet when everything is in place. A tree
# configured for the first time gets the configure preset KORVEL_PRESET (default: native)
# and the arguments as further CMake arguments.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${KORVEL_BUILD_DIR:-$korvel_here/build}"

korvel_install_missing cmake make g++ git pkg-config python3 qtbase5-dev libqt5webkit5-dev libqt5websockets5-dev openssl \
  ca-certificates fonts-dejavu-core libbenchmark-dev valgrind libmicrohttpd-dev python3-selenium \
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-tools gstreamer1.0-plugins-base \
  gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
[ -f "$build/CMakeCache.txt" ] ||
  korvel_configure "${KORVEL_PRESET:-native}" "$build" "$@"
korvel_build "$build"
