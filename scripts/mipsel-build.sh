#!/usr/bin/env bash
# Builds the plug-in, the stand-in libstbapi, stbhost and the test suite for the box's
# CPU (Debian's mipsel) into build-mipsel/. Installs what is missing on Debian 12 and
# makes the sysroot once; quiet when everything is in place.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
build="${KORVEL_MIPSEL_BUILD_DIR:-$korvel_here/build-mipsel}"
sysroot="$build/sysroot"

# The mipsel Qt is unpacked into the sysroot, never installed beside the machine's own:
# Debian's security archive no longer builds mipsel, so installed side by side it would
# clash with the machine's newer amd64 libraries.
sysroot_packages=(libc6-dev libstdc++-12-dev qtbase5-dev libqt5webkit5-dev libqt5websockets5-dev libmicrohttpd-dev fonts-dejavu-core)

if ! dpkg --print-foreign-architectures | grep -qx mipsel; then
  echo "Adding Debian's mipsel architecture"
  $korvel_sudo dpkg --add-architecture mipsel
  korvel_apt_update
fi
korvel_install_missing cmake make qtbase5-dev-tools openssl ca-certificates g++-mipsel-linux-gnu \
  qemu-user

# The sysroot is complete when its stamp names the same packages and layout.
stamp="sysroot of: ${sysroot_packages[*]}; symbols in DEBIAN"
if [ "$(cat "$sysroot/.complete" 2>/dev/null)" != "$stamp" ]; then
  echo "Making the mipsel sysroot in $sysroot"
  work="$build/sysroot-work"
  rm -rf "$sysroot" "$work"
  # KORVEL_CACHE_DIR keeps the downloaded packages for the next clean tree.
  debs="${KORVEL_CACHE_DIR:+$KORVEL_CACHE_DIR/mipsel-debs}"
  debs="${debs:-$work/debs}"
  mkdir -p "$debs/partial" "$work/root/DEBIAN"
  : > "$work/status" # resolved as for an empty mipsel system
  echo "Downloading the mipsel packages into $debs (some 200 MB, minutes)"
  mipsel_apt() {
    apt-get -q -o APT::Architecture=mipsel -o APT::Architectures::=mipsel \
      -o Dir::State::status="$work/status" -o Dir::Cache::archives="$debs" \
      -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Debug::NoLocking=true \
      -o APT::Sandbox::User=root --no-install-recommends -y "$@" install "${sysroot_packages[@]}"
  }
  download() {
    mipsel_apt -d > "$work/download.log" 2>&1 && mipsel_apt -s > "$work/plan.log" 2>&1
  }
  if ! download; then
    if [ -n "$korvel_apt_updated" ]; then
      cat "$work/download.log" >&2
      exit 1
    fi
    korvel_apt_update
    download || { cat "$work/download.log" >&2; exit 1; }
  fi
  echo "Unpacking the mipsel packages"
  # Exactly the versions apt chose now; a cache may hold others.
  # (Package file names hold no blanks: one word each.)
  # shellcheck disable=SC2013
  for deb in $(sed -n 's/^Inst \([^ ]*\) (\([^ ]*\) [^[]*\[\([a-z0-9]*\)\].*/\1_\2_\3.deb/p' "$work/plan.log" |
               sed 's/:/%3a/'); do
    deb="$debs/$deb"
    [ -f "$deb" ] || { echo "apt chose $deb, which it did not download" >&2; exit 1; }
    dpkg-deb -x "$deb" "$work/root"
    # dpkg-shlibdeps finds a library's symbols and shlibs files in the DEBIAN directory
    # above it, as in a package being built; the packages are never installed here.
    for info in symbols shlibs; do
      dpkg-deb --info "$deb" "$info" >> "$work/root/DEBIAN/$info" 2>/dev/null || true
    done
  done
  # Absolute links would point into the machine's own file system.
  find "$work/root" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target="$(readlink "$link")"
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$work/root$target")" "$link"
  done
  # Qt's package files run moc, rcc and uic from here: the machine's own, same Qt version.
  for tool in moc rcc uic; do
    ln -sfn "/usr/lib/qt5/bin/$tool" "$work/root/usr/lib/qt5/bin/$tool"
  done
  # Without a cache of its own the loader would read the machine's.
  : > "$work/root/etc/ld.so.cache"
  mv "$work/root" "$sysroot"
  rm -rf "$work"
  echo "$stamp" > "$sysroot/.complete"
fi

fixes="$sysroot/usr/lib/mipsel-linux-gnu/libqemufixes.so"
if [ ! -f "$fixes" ] || [ "$korvel_here/cmake/qemu-mipsel-fixes.c" -nt "$fixes" ]; then
  mipsel-linux-gnu-gcc --sysroot="$sysroot" -O2 -Wall -Wextra -Werror -shared -fPIC \
    "$korvel_here/cmake/qemu-mipsel-fixes.c" -o "$fixes" -ldl
fi

# scripts/bench-mipsel.sh needs the sysroot only.
[ "${1:-}" = --sysroot-only ] && exit 0
# Other arguments go to CMake when the tree is configured for the first time.
first=()
[ -f "$build/CMakeCache.txt" ] || first=("$@")

# The preset builds no benchmarks: they measure the machine they run on and CTest never
# runs them.
korvel_configure mipsel "$build" -DKORVEL_MIPSEL_SYSROOT="$sysroot" "${first[@]}"
korvel_build "$build"
