#!/usr/bin/env bash
# Runs the program given on a virtual X display; 77 (skipped) without xvfb-run.
# A loaded machine can hand the program a display that is not ready yet
# (xvfb-run's start is a guess): such a run is tried again, twice at most.
set -uo pipefail
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
export QT_QPA_PLATFORM=xcb
log=$(mktemp)
trap 'rm -f "$log"' EXIT
for attempt in 1 2 3; do
  xvfb-run -a -s "-screen 0 1280x800x24" "$@" >"$log" 2>&1
  status=$?
  cat "$log"
  if [ "$status" -ne 0 ] && grep -q "could not connect to display" "$log" && [ "$attempt" -lt 3 ]; then
    echo "the virtual display was not reachable: started again"
    continue
  fi
  exit "$status"
done
