#!/usr/bin/env bash
# Makes docs/orv.png, the README's picture: orv logged on to the sample data
# source on a virtual screen (Xvfb), with settings of its own so that the
# windows open as on a first start. Run it again when the windows change.
#   bash scripts/screenshot.sh [SECONDS]   (how long orv gets to draw, 8)
set -euo pipefail
cd "$(dirname "$0")/.."
settle=${1:-8}
work=$(mktemp -d)
trap 'kill "$orv" "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

# A display number nobody uses.
display=90
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
# The server keeps its screen in an XWD file in the folder, read below.
Xvfb ":$display" -screen 0 1024x720x24 -fbdir "$work" -nolisten tcp &
xvfb=$!
orv=""
for _ in $(seq 50); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

# run.sh sets up, builds and then becomes orv itself: its process is orv's.
DISPLAY=":$display" QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
  bash scripts/run.sh /U=ORVUSER/orvuser@ORVSAMPLE > "$work/run.log" 2>&1 &
orv=$!
until [ "$(readlink "/proc/$orv/exe" 2>/dev/null)" = "$PWD/build/orv/orv" ]; do
  kill -0 "$orv" 2>/dev/null || { cat "$work/run.log"; exit 1; }
  sleep 1
done
sleep "$settle"
mkdir -p docs
python3 scripts/xwd2png.py "$work/Xvfb_screen0" docs/orv.png
echo "docs/orv.png: $(stat -c %s docs/orv.png) bytes"
