#!/usr/bin/env bash
# Sets up and builds, then starts the demo portal on the emulated box.
# A fresh box root is made under build/demo-root at every start.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KORVEL_BUILD_DIR:-$here/build}"
"$here/scripts/setup.sh"

root="$build/demo-root"
rm -rf "$root"
mkdir -p "$root"
cp -r "$here/demo/box/." "$root/"
plugin_dir="$root/sdk/qt/STBGUI_PLUGIN/stbbrowser"
mkdir -p "$plugin_dir"
sed "s|@PORTAL@|file://$here/demo/portal|g" "$here/demo/plugin/PluginManifest.xml.in" > "$plugin_dir/PluginManifest.xml"

exec "$build/bin/stbhost" --root "$root" --device "$here/demo/device.json" \
  --journal "$build/demo-journal.log" "$@" "$plugin_dir"
