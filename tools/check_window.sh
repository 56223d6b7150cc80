#!/usr/bin/env bash
# Checks that a program finds its window module: without a display the
# module itself says so; under a virtual display (when xvfb-run and xdotool
# are at hand) the window opens and Esc on the title ends the program. Runs
# the program in the current folder; NAME is how the complaints call it.
# Usage: check_window.sh PROGRAM NAME
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
program=$1
name=$2
said=$(env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen "$program" 2>&1 >/dev/null) &&
  { echo "$name ran without a display"; exit 1; }
grep -q "^morva: no display available" <<<"$said" ||
  { echo "$name did not reach its window module: $said"; exit 1; }
if command -v xvfb-run >/dev/null && command -v xdotool >/dev/null; then
  xvfb-run -a bash "$here/open_window.sh" "$program" || { echo "$name opens no window"; exit 1; }
fi
