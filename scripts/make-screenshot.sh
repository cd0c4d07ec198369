#!/usr/bin/env bash
# Makes docs/screenshot.png, the picture README opens with: the program itself, built in
# build/, on a virtual display, with a template score open, zoomed in and playing.
# Needs Xvfb, xdotool and ImageMagick's import (Debian: xvfb xdotool imagemagick).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
program="$root/build/src/lumisona"
score="$root/build/src/Plantillas/${1:-Arpegios_canon_colores.bmp}"
display=":93"
config="$(mktemp -d)"
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$config"' EXIT

Xvfb "$display" -screen 0 1280x800x24 >/dev/null 2>&1 &
xvfb=$!
sleep 1
export DISPLAY="$display" XDG_CONFIG_HOME="$config" QT_QPA_PLATFORM=xcb
# A later start (the palette closed), with the canvas zoomed so the notes show as rows.
mkdir -p "$config/Lumisona"
printf 'Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Korvel Inc.\\Lumisona\\2.0.0.0]\n"CanvasZoom"=dword:00000003\n"ToolsShown"=dword:00000000\n"Tool"=dword:00000005\n"WindowLeft"=dword:00000000\n"WindowTop"=dword:00000000\n"WindowWidth"=dword:000004f0\n"WindowHeight"=dword:000002d0\n' \
  > "$config/Lumisona/settings.reg"
"$program" "$score" >/dev/null 2>&1 &
app=$!
sleep 3
window=$(xdotool search --name '^Lumisona' | head -1)
xdotool windowactivate "$window" 2>/dev/null || true
xdotool key space   # play
sleep 2.5
import -window root -crop 1264x720+0+0 "$root/docs/screenshot.png"
echo "docs/screenshot.png"
