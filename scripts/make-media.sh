#!/usr/bin/env bash
# make-media.sh OUT.ts [SECONDS]: a few seconds of MPEG-TS made from GStreamer's own test
# sources, for real playback on the emulated box: SMPTE colour bars with a label and a
# running clock (H.264, 320x240, 25 fps, a key frame each second), two MPEG audio
# tracks tagged eng (440 Hz) and rus (880 Hz), and DVB subtitles tagged eng. Needs gst-launch-1.0 and the base, good,
# bad and libav plug-ins (scripts/setup.sh installs them). Nothing is downloaded.
set -euo pipefail
out="${1:?usage: make-media.sh OUT.ts [SECONDS]}"
seconds="${2:-5}"
frames=$((seconds * 25))
blocks=$((seconds * 48000 / 1152 + 1))
mkdir -p "$(dirname "$out")"
tmp="$out.part"
trap 'rm -f "$tmp"' EXIT
gst-launch-1.0 -q \
  videotestsrc num-buffers="$frames" pattern=smpte \
  ! video/x-raw,width=320,height=240,framerate=25/1 \
  ! textoverlay text="KORVEL TEST" valignment=bottom halignment=center font-desc="Sans 14" \
  ! timeoverlay valignment=top halignment=right font-desc="Sans 12" \
  ! videoconvert ! openh264enc gop-size=25 ! h264parse ! queue ! mux. \
  audiotestsrc num-buffers="$blocks" samplesperbuffer=1152 freq=440 \
  ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! avenc_mp2 ! mpegaudioparse \
  ! taginject tags="language-code=eng" ! queue ! mux. \
  audiotestsrc num-buffers="$blocks" samplesperbuffer=1152 freq=880 \
  ! audio/x-raw,rate=48000,channels=2 ! audioconvert ! avenc_mp2 ! mpegaudioparse \
  ! taginject tags="language-code=rus" ! queue ! mux. \
  videotestsrc num-buffers="$seconds" pattern=solid-color foreground-color=0 \
  ! video/x-raw,format=AYUV,width=320,height=240,framerate=1/1 \
  ! textoverlay text="Subtitles" valignment=center font-desc="Sans 12" ! video/x-raw,format=AYUV \
  ! dvbsubenc ! taginject tags="language-code=eng" ! queue ! mux. \
  mpegtsmux name=mux ! filesink location="$tmp"
mv "$tmp" "$out"
trap - EXIT
