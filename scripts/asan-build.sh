#!/usr/bin/env bash
# Installs what the sanitizer build needs on Debian 12 (only what is missing), then
# configures and builds it with clang into build-asan/: ASan and UBSan on our code,
# and the fuzz targets. Quiet when everything is in place.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_ASAN_BUILD_DIR:-$here/build-asan}"

# What scripts/setup.sh installs, and clang with libFuzzer and the sanitizer runtimes.
packages=(cmake make git pkg-config qtbase5-dev libqt5webkit5-dev libqt5websockets5-dev openssl ca-certificates
          fonts-dejavu-core clang libclang-rt-14-dev)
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
  if ! CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DKORVEL_SANITIZE=ON -DKORVEL_FUZZ=ON > "$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    exit 1
  fi
fi
if ! cmake --build "$build" -j"${KORVEL_JOBS:-$(nproc)}" > "$build/build.log" 2>&1; then
  grep -E -B2 -A12 'error|Error' "$build/build.log" | head -n 150 >&2
  echo "Build failed; the whole output is in $build/build.log" >&2
  exit 1
fi
