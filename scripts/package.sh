#!/usr/bin/env bash
# scripts/package.sh [box] [emulator]
# scripts/package.sh reproducible
# Makes the Debian packages (both by default) and checks them:
#   box       build-mipsel/packages/korvel-stb-browser_VERSION_mipsel.deb for the box and
#             korvel-stb-browser-dbg (the module's debug file), from the mipsel build
#   emulator  build/packages/korvel-emulator_VERSION_ARCH.deb, the emulated box, from the
#             native build
#   reproducible  builds the box packages twice, in two clean trees of other names, and fails
#             unless they are byte for byte the same (slow: two mipsel builds; not in CI)
# With KORVEL_STBAPI_LIBRARY and KORVEL_STBAPI_INCLUDE_DIR (the vendor's mipsel libstbapi and
# its header) the box packages come from a build against them (build-mipsel-vendor/, or
# KORVEL_VENDOR_BUILD_DIR), after its record layouts were checked against the plug-in's.
# Both are checked with lintian and unpacked into a temporary directory, never installed:
# the emulator runs the demo offscreen from there and leaves its screenshot beside the
# package; every library the box module needs resolves in the mipsel sysroot (all but
# the box's own libstbapi), and the module loads under qemu-user with the cross-built
# stbhost.
set -euo pipefail
# shellcheck source=lib.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

what=("$@")
package_only=(-DKORVEL_BUILD_TESTS=OFF -DKORVEL_BUILD_BENCHMARKS=OFF)
((${#what[@]})) || what=(box emulator)
for w in "${what[@]}"; do
  case "$w" in
    box|emulator|reproducible) ;;
    *) echo "usage: scripts/package.sh [box] [emulator] [reproducible]" >&2; exit 64 ;;
  esac
done
# Archive times, and __DATE__ and __TIME__ where the builds compile: the revision's time.
SOURCE_DATE_EPOCH="${SOURCE_DATE_EPOCH:-$(git -C "$korvel_here" log -1 --format=%ct 2>/dev/null || echo 0)}"
export SOURCE_DATE_EPOCH
if ! command -v dpkg-deb > /dev/null; then
  echo "scripts/package.sh: dpkg-deb not found; it comes with Debian's package dpkg and unpacks the packages for their checks" >&2
  exit 1
fi
korvel_install_missing lintian binutils-multiarch dpkg-dev
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

fail() { echo "scripts/package.sh: $*" >&2; exit 1; }

# make_packages BUILD_DIR KIND: the packages of KIND from BUILD_DIR, their names on stdout.
make_packages() {
  local build="$1" kind="$2"
  rm -rf "$build/packages"
  if ! (cd "$build" && cpack -D KORVEL_PACKAGE="$kind" > "$build/cpack.log" 2>&1); then
    cat "$build/cpack.log" >&2
    fail "cpack failed in $build"
  fi
  ls "$build"/packages/*.deb
}

check_lintian() {
  if ! lintian --fail-on error,warning --tag-display-limit 0 "$@" > "$tmp/lintian.log" 2>&1; then
    cat "$tmp/lintian.log" >&2
    fail "lintian found faults in $*"
  fi
}

# check_depends DEB UNPACKED SYMBOLS_FILE...: every library a binary of the package needs
# (but the box's own libstbapi) comes from a package its Depends names, by the symbols files
# of the libraries' packages.
check_depends() {
  local deb="$1" unpacked="$2"
  shift 2
  local depends needed packages package file found
  depends=" $(dpkg-deb -f "$deb" Depends | sed 's/([^)]*)//g; s/[,|]/ /g') "
  while IFS= read -r -d '' file; do
    readelf -h "$file" > /dev/null 2>&1 || continue
    for needed in $(readelf -d "$file" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
      [ "$needed" = "${stbapi:-libstbapi.so.1.1}" ] && continue
      # Several packages may name a soname (lib32stdc++6 too): one of them must be depended on.
      packages="$(cat "$@" 2>/dev/null | sed -n "s/^${needed//./\\.} \([^ ]*\) .*/\1/p" | sort -u)"
      [ -n "$packages" ] || fail "no symbols file names the package of $needed, needed by ${file#"$unpacked"}"
      found=""
      for package in $packages; do
        [[ "$depends" == *" $package "* ]] && found=1
      done
      [ -n "$found" ] ||
        fail "$(basename "$deb") depends on none of ${packages//$'\n'/ }, whose $needed ${file#"$unpacked"} needs"
    done
  done < <(find "$unpacked" -type f -print0)
}

if [[ " ${what[*]} " == *" emulator "* ]]; then
  build="${KORVEL_BUILD_DIR:-$korvel_here/build}"
  # A tree made for packaging builds no test programs or benchmarks; one the tests made
  # (as in CI) is taken as it is.
  "$korvel_here/scripts/setup.sh" "${package_only[@]}"
  mapfile -t debs < <(make_packages "$build" emulator)
  check_lintian "${debs[@]}"
  unpacked="$tmp/emulator"
  dpkg-deb -x "${debs[0]}" "$unpacked"
  check_depends "${debs[0]}" "$unpacked" /var/lib/dpkg/info/*.symbols
  shot="$build/packages/korvel-emulator-screenshot.png"
  if ! QT_QPA_PLATFORM=offscreen "$unpacked/usr/bin/korvel-emulator" --quit-after 8000 \
      --screenshot "$shot" < /dev/null > "$tmp/emulator.log" 2>&1; then
    cat "$tmp/emulator.log" >&2
    fail "the unpacked korvel-emulator did not run the demo"
  fi
  [ "$(head -c 8 "$shot" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
    fail "the unpacked korvel-emulator left no screenshot"
  echo "${debs[*]}: lintian clean, the demo ran from the unpacked package ($shot)"
fi

if [[ " ${what[*]} " == *" box "* ]]; then
  mipsel="${KORVEL_MIPSEL_BUILD_DIR:-$korvel_here/build-mipsel}"
  sysroot="$mipsel/sysroot"
  "$korvel_here/scripts/mipsel-build.sh" "${package_only[@]}"
  build="$mipsel"
  stbapi=libstbapi.so.1.1
  host=("$mipsel/bin/emulated/stbhost")
  if [ -n "${KORVEL_STBAPI_LIBRARY:-}" ]; then
    # The vendor's build, in a tree of its own, checked as ours; the cross-built stbhost
    # runs it over the vendor's library.
    { [ -f "$KORVEL_STBAPI_LIBRARY" ] && [ -f "${KORVEL_STBAPI_INCLUDE_DIR:-}/stbapi.h" ]; } ||
      fail "KORVEL_STBAPI_LIBRARY names the vendor's libstbapi.so.1.1 and KORVEL_STBAPI_INCLUDE_DIR the directory of its stbapi.h"
    build="${KORVEL_VENDOR_BUILD_DIR:-$korvel_here/build-mipsel-vendor}"
    echo "Building against $KORVEL_STBAPI_LIBRARY in $build"
    korvel_configure mipsel "$build" -DKORVEL_MIPSEL_SYSROOT="$sysroot" -DKORVEL_BUILD_PLATFORM=OFF \
      -DKORVEL_BUILD_TESTS=OFF -DKORVEL_STBAPI_LIBRARY="$KORVEL_STBAPI_LIBRARY" \
      -DKORVEL_STBAPI_INCLUDE_DIR="$KORVEL_STBAPI_INCLUDE_DIR"
    korvel_build "$build"
    if ! qemu-mipsel -L "$sysroot" "$build/bin/korvel_layoutcheck" > "$tmp/layout.log" 2>&1; then
      cat "$tmp/layout.log" >&2
      fail "the records of $KORVEL_STBAPI_INCLUDE_DIR/stbapi.h differ from the plug-in's"
    fi
    stbapi="$(readelf -d "$KORVEL_STBAPI_LIBRARY" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
    host=(env LD_LIBRARY_PATH="$(dirname "$(realpath "$KORVEL_STBAPI_LIBRARY")")" "${host[@]}")
  fi
  mapfile -t debs < <(make_packages "$build" box)
  check_lintian "${debs[@]}"
  unpacked="$tmp/box"
  for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$unpacked"
  done
  main="$(ls "$build"/packages/korvel-stb-browser_*.deb)"
  check_depends "$main" "$unpacked" "$sysroot/DEBIAN/symbols"
  dbg_depends="$(dpkg-deb -f "$(ls "$build"/packages/korvel-stb-browser-dbg_*.deb)" Depends)"
  [ "$dbg_depends" = "korvel-stb-browser (= $(dpkg-deb -f "$main" Version))" ] ||
    fail "korvel-stb-browser-dbg depends on $dbg_depends, not on the package built with it"
  box_dir="$(sed -n 's|^KORVEL_BOX_PLUGIN_DIR:[A-Z]*=/*||p' "$build/CMakeCache.txt")"
  plugin_dir="$unpacked/$box_dir"
  module="$plugin_dir/libkorvelstbbrowser.so"
  { [ -f "$module" ] && [ -f "$plugin_dir/PluginManifest.xml" ]; } || fail "no module or manifest in $plugin_dir"
  dpkg-deb -I "$main" conffiles 2>/dev/null | grep -qx "/$box_dir/PluginManifest.xml" ||
    fail "the manifest is no conffile of $(basename "$main"): an upgrade would lose the operator's edit"
  ! readelf -d "$module" | grep -qE 'RPATH|RUNPATH' || fail "the box module carries a library search path"
  readelf -S "$module" | grep -q '\.gnu_debuglink' || fail "the box module has no debug link"
  ! readelf -S "$module" | grep -q '\.debug_info' || fail "the box module is not stripped"
  [ -f "$unpacked/usr/lib/debug/$box_dir/libkorvelstbbrowser.so.debug" ] ||
    fail "no debug file in the -dbg package"
  for needed in $(readelf -d "$module" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    [ "$needed" = "$stbapi" ] && continue # the box's own, beside its host
    found=""
    for dir in lib/mipsel-linux-gnu usr/lib/mipsel-linux-gnu lib usr/lib; do
      [ -e "$sysroot/$dir/$needed" ] && found=1 && break
    done
    [ -n "$found" ] || fail "$needed, needed by the box module, is in no Debian mipsel package of the sysroot"
  done
  # The unpacked tree is the box root: the manifest's box paths resolve in it.
  if ! "${host[@]}" --root "$unpacked" --plugin "$module" --quit-after 15000 \
      --screenshot "$tmp/box.png" "$plugin_dir" < /dev/null > "$tmp/box.log" 2>&1; then
    cat "$tmp/box.log" >&2
    fail "the box module did not load under qemu-user"
  fi
  [ -s "$tmp/box.png" ] || fail "the box module showed nothing under qemu-user"
  # gdb finds the debug file by the build-id alone: the module lies elsewhere than packaged.
  korvel_install_missing gdb-multiarch
  mkdir -p "$tmp/moved" && cp "$module" "$tmp/moved/"
  gdb-multiarch -batch -nx -ex "set debug-file-directory $unpacked/usr/lib/debug" \
    -ex "file $tmp/moved/libkorvelstbbrowser.so" -ex "info line PluginWrapper::runApplication" \
    > "$tmp/gdb.log" 2>&1 || true
  grep -q 'of "/usr/src/korvelstbbrowser/plugin/pluginwrapper.cpp"' "$tmp/gdb.log" ||
    { cat "$tmp/gdb.log" >&2; fail "gdb does not find the module's debug file in -dbg by its build-id"; }
  echo "${debs[*]}: lintian clean, every library resolves, the module loads under qemu-user, gdb finds its debug file"
fi

if [[ " ${what[*]} " == *" reproducible "* ]]; then
  sysroot="${KORVEL_MIPSEL_BUILD_DIR:-$korvel_here/build-mipsel}/sysroot"
  [[ " ${what[*]} " == *" box "* ]] || "$korvel_here/scripts/mipsel-build.sh"
  for side in first second-of-another-name; do
    echo "Reproducibility: building the box packages in $tmp/$side (minutes)"
    korvel_configure mipsel "$tmp/$side" -DKORVEL_MIPSEL_SYSROOT="$sysroot" -DKORVEL_BUILD_TESTS=OFF
    korvel_build "$tmp/$side" korvelstbbrowser korvel_packagedocs
    make_packages "$tmp/$side" box > /dev/null
  done
  for deb in "$tmp"/first/packages/*.deb; do
    other="$tmp/second-of-another-name/packages/$(basename "$deb")"
    if ! cmp -s "$deb" "$other"; then
      mkdir -p "$tmp/a" "$tmp/b"
      dpkg-deb -R "$deb" "$tmp/a" && dpkg-deb -R "$other" "$tmp/b"
      diff -r "$tmp/a" "$tmp/b" >&2 || true
      fail "two clean builds give different $(basename "$deb")"
    fi
  done
  echo "$(cd "$tmp/first/packages" && echo *.deb): byte for byte the same from two clean builds"
fi
