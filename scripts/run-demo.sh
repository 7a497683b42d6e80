#!/usr/bin/env bash
# Sets up and builds, then starts the demo portal on the emulated box: in a window when
# there is a display, otherwise offscreen for a few seconds, leaving a screenshot.
# A fresh box root is made from demo/box under build/demo-root at every start.
# Extra arguments go to stbhost (a later --quit-after or --screenshot wins).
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
portal="file://${here// /%20}/demo/portal"
sed "s|@PORTAL@|$portal|g" "$here/demo/plugin/PluginManifest.xml.in" > "$plugin_dir/PluginManifest.xml"

host=("$build/bin/stbhost" --root "$root" --device "$here/demo/device.json"
      --journal "$build/demo-journal.log")

if [ "${QT_QPA_PLATFORM:-}" != offscreen ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  if [ -t 0 ]; then
    echo "The demo portal runs in its window; F1 there ends it." >&2
    echo "Type help and Enter here to drive the emulated box (HDMI, events, device texts, players)." >&2
  fi
  exec "${host[@]}" "$@" "$plugin_dir"
fi

shot="$build/demo-screenshot.png"
rm -f "$shot"
echo "No display: running the demo portal offscreen for 8 seconds." >&2
status=0
"${host[@]}" --quit-after 8000 --screenshot "$shot" "$@" "$plugin_dir" || status=$?
if [ -f "$shot" ]; then
  echo "Screenshot of the demo portal: $shot" >&2
fi
exit "$status"
