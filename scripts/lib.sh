# shellcheck shell=bash
# Shared by the scripts beside it (sourced, never run): install what is missing on
# Debian 12, configure, build quietly. Every script honours KORVEL_JOBS, the number of
# parallel build and test jobs (default: the number of CPUs).

korvel_here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
korvel_jobs="${KORVEL_JOBS:-$(nproc)}"
korvel_sudo=""; [ "$(id -u)" -eq 0 ] || korvel_sudo="sudo"
korvel_apt_updated=""

# The package lists are read at most once per run of a script.
korvel_apt_update() {
  [ -n "$korvel_apt_updated" ] && return 0
  $korvel_sudo apt-get update -qq
  korvel_apt_updated=1
}

# korvel_install_missing PACKAGE...: installs those of the Debian packages that are not
# installed yet, and says which.
korvel_install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  echo "Installing: ${missing[*]}"
  korvel_apt_update
  DEBIAN_FRONTEND=noninteractive $korvel_sudo apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
}

# korvel_configure PRESET BUILD_DIR CMAKE_ARGUMENT...: configures the source tree into
# BUILD_DIR with the configure preset PRESET of CMakePresets.json (BUILD_DIR wins over the
# preset's own directory, arguments over its settings); its output goes to
# BUILD_DIR/configure.log and is shown only when it fails. KORVEL_WERROR=ON (as CI sets it)
# makes every warning of ours an error.
korvel_configure() {
  local preset="$1" build="$2"
  shift 2
  mkdir -p "$build"
  if ! cmake -S "$korvel_here" --preset "$preset" -B "$build" -DKORVEL_WERROR="${KORVEL_WERROR:-OFF}" "$@" \
      > "$build/configure.log" 2>&1; then
    cat "$build/configure.log" >&2
    exit 1
  fi
}

# korvel_build BUILD_DIR [TARGET...]: builds with KORVEL_JOBS jobs; speaks only when it fails.
korvel_build() {
  local build="$1"
  shift
  local targets=()
  (($#)) && targets=(--target "$@")
  if ! cmake --build "$build" -j"$korvel_jobs" "${targets[@]}" > "$build/build.log" 2>&1; then
    grep -E -B2 -A12 'error|Error' "$build/build.log" | head -n 150 >&2
    echo "Build failed; the whole output is in $build/build.log" >&2
    exit 1
  fi
}
