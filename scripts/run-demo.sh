#!/usr/bin/env bash
# Sets up and builds, then starts the demo portal on the emulated box: in a window when
# there is a display, otherwise offscreen for a few seconds, leaving a screenshot.
# A fresh box root is made from demo/box under build/demo-root at every start.
# The box plays real media (KORVEL_DEMO_MEDIA=clock: on its clock only): a test card
# made by scripts/make-media.sh stands in for the storage's films and recordings, and is
# sent to the two udp channels' groups while the demo runs.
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
media="${KORVEL_DEMO_MEDIA:-real}"
home_query=""
senders=()
# shellcheck disable=SC2317 # run by the trap below
cleanup() { for pid in "${senders[@]}"; do kill "$pid" 2>/dev/null || true; done; }
trap cleanup EXIT
if [ "$media" = real ]; then
  card="$build/media/demo-card.ts"
  [ -f "$card" ] || "$here/scripts/make-media.sh" "$card" 30
  for f in usb0/Films/trailer.mkv records/news-1114.ts records/derby-1116.ts; do
    cp "$card" "$root/mnt/stb/$f"
  done
  # Multicast on this machine only (time to live 0); without a route for it the
  # channels fail as a box's do when nothing arrives.
  for group in 239.10.0.1 239.10.0.2; do
    gst-launch-1.0 -q multifilesrc location="$card" loop=true ! tsparse set-timestamps=true alignment=7 \
      ! udpsink host="$group" port=1234 ttl-mc=0 sync=true >/dev/null 2>&1 &
    senders+=($!)
  done

  home_query="?picture=box"
fi
sed -e "s|@PORTAL@/index.html|$portal/index.html$home_query|g" -e "s|@PORTAL@|$portal|g" \
  "$here/demo/plugin/PluginManifest.xml.in" > "$plugin_dir/PluginManifest.xml"

host=("$build/bin/stbhost" --root "$root" --device "$here/demo/device.json" --media "$media"
      --journal "$build/demo-journal.log")

if [ "${QT_QPA_PLATFORM:-}" != offscreen ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  if [ -t 0 ]; then
    echo "The demo portal runs in its window; F1 there ends it." >&2
    echo "Type help and Enter here to drive the emulated box (HDMI, events, device texts, players)." >&2
  fi
  status=0
  "${host[@]}" "$@" "$plugin_dir" || status=$?
  exit "$status"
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
