#!/usr/bin/env bash
# Runs the program given on a virtual X display; 77 (skipped) without xvfb-run.
set -euo pipefail
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing: skipped"; exit 77; }
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1280x800x24" "$@"
