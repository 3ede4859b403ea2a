#!/usr/bin/env bash
# Starts LumoraStudio on a virtual X display, finds its "Lumora" window with
# xwininfo, takes a screenshot of the display (ScreenGrab) and ends the
# program by its pid. The program carries the engine itself: it does not load
# libLumoraEngine. 77 (skipped) without xvfb-run or xwininfo.
set -euo pipefail
studio=$1
grab=$2
shot=$3
for tool in xvfb-run xwininfo; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done
if ldd "$studio" | grep libLumoraEngine >/dev/null; then
  echo "$studio loads libLumoraEngine"
  exit 1
fi
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export QT_QPA_PLATFORM=xcb
# A loaded machine can hand the program a display that is not ready yet
# (xvfb-run's start is a guess): such a start is tried again, twice at most.
for attempt in 1 2 3; do
status=0
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  "$1" >"$4" 2>&1 &
  pid=$!
  found=""
  # Up to a minute: the program loads every step plug-in at start, and a
  # loaded machine may be slow to show it.
  for _ in $(seq 1 600); do
    if xwininfo -root -tree | grep "\"Lumora\"" >/dev/null; then found=1; break; fi
    if ! kill -0 "$pid" 2>/dev/null; then
      wait "$pid"; echo "LumoraStudio ended early with $?"; exit 1
    fi
    sleep 0.1
  done
  if [ -z "$found" ]; then echo "no Lumora window"; kill "$pid"; wait "$pid" 2>/dev/null; exit 1; fi
  sleep 1
  xwininfo -name Lumora | grep -E "Width|Height"
  "$2" "$3"
  grabbed=$?
  kill "$pid"
  wait "$pid" 2>/dev/null || true
  exit $grabbed
' studio "$studio" "$grab" "$shot" "$log" || status=$?
[ "$status" -ne 0 ] && grep -q "could not connect to display" "$log" && [ "$attempt" -lt 3 ] || break
echo "the virtual display was not reachable: started again"
done
if [ "$status" -ne 0 ]; then
  echo "LumoraStudio printed:"
  cat "$log"
  exit "$status"
fi
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
echo "screenshot: $shot"
