#!/usr/bin/env bash
# Starts LumoraStudio on a virtual X display, finds its "Lumora" window with
# xwininfo, takes a screenshot of the display and ends the program by its pid.
# The program carries the engine itself: it does not load libLumoraEngine.
# 77 (skipped) without xvfb-run, xwininfo or import.
set -euo pipefail
studio=$1
shot=$2
for tool in xvfb-run xwininfo import; do
  command -v "$tool" >/dev/null || { echo "$tool is missing: skipped"; exit 77; }
done
if ldd "$studio" | grep -q libLumoraEngine; then
  echo "$studio loads libLumoraEngine"
  exit 1
fi
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
export QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1280x800x24" bash -c '
  set -u
  "$1" &
  pid=$!
  found=""
  for _ in $(seq 1 100); do
    if xwininfo -root -tree | grep -q "\"Lumora\""; then found=1; break; fi
    sleep 0.1
  done
  if [ -z "$found" ]; then echo "no Lumora window"; kill "$pid"; wait "$pid" 2>/dev/null; exit 1; fi
  sleep 1
  xwininfo -name Lumora | grep -E "Width|Height"
  import -window root "$2"
  kill "$pid"
  wait "$pid" 2>/dev/null || true
' studio "$studio" "$shot"
[ -s "$shot" ] || { echo "no screenshot"; exit 1; }
echo "screenshot: $shot"
# Not a blank screen: more than a handful of colours.
colours=$(convert "$shot" -format %k info:)
echo "colours: $colours"
[ "$colours" -gt 8 ]
