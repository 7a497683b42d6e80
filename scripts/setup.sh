#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 (only what is missing),
# then configures and builds into build/. Quiet when everything is in place.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$here/build}"

packages=(cmake make g++ git pkg-config python3 qtbase5-dev libqt5webkit5-dev libqt5websockets5-dev openssl ca-certificates
          fonts-dejavu-core libbenchmark-dev valgrind)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""; [ "$(id -u)" -eq 0 ] || sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

if [ ! -f "$build/CMakeCache.txt" ]; then
  mkdir -p "$build"
  if ! cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE="${KORVEL_BUILD_TYPE:-RelWithDebInfo}" \
      > "$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    exit 1
  fi
fi
# The build speaks only when it fails.
if ! cmake --build "$build" -j"$(nproc)" > "$build/build.log" 2>&1; then
  grep -E -B2 -A12 'error|Error' "$build/build.log" | head -n 150 >&2
  echo "Build failed; the whole output is in $build/build.log" >&2
  exit 1
fi
