#!/usr/bin/env bash
# Starts the program's window on the display of the session (a virtual one
# under xvfb-run), waits for the window, presses Esc on the title and checks
# that the program ends with status 0 within a few seconds.
# Usage: open_window.sh PROGRAM
set -uo pipefail
"$1" &
pid=$!
window=
for _ in $(seq 1 100); do
  window=$(xdotool search --name '^MORVA' 2>/dev/null | head -1)
  [[ -n $window ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $window ]]; then
  echo "no window appeared"
  kill "$pid" 2>/dev/null
  wait "$pid"
  exit 1
fi
sleep 0.5
xdotool key --window "$window" Escape
for _ in $(seq 1 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  echo "Esc on the title did not end the program"
  kill "$pid"
  wait "$pid"
  exit 1
fi
wait "$pid"
