#!/usr/bin/env bash
# Installs what is missing, builds, prepares a sample project in the file area
# beside build/bin/DeviceHostAuto and runs the device controller in the
# foreground on 127.0.0.1 (or the address given as the first argument), port
# 9090. Ctrl-C stops it.
#
# The sample task takes pictures from camera 0 (on a development machine the
# simulated camera: a test pattern, or the image files of the folder named by
# CORVEX_FRAME_DIR), saves its first five in FileData/sample/shots/ and prints
# the picture's size from a script step on its first cycle
# (scripts/sample-project.sh).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
address=${1:-127.0.0.1}

bash "$top/scripts/build.sh"

bin="$top/build/bin"
area="$bin/FileData"
bash "$top/scripts/sample-project.sh" "$area"

# What a user put there before stays.
[ -f "$area/AutoRun.txt" ] || printf '%s' 'sample/sample.lumo' > "$area/AutoRun.txt"
[ -f "$bin/opt.xml" ] || printf '%s' '<PixFmt>1</PixFmt><ROI>640,480</ROI>' > "$bin/opt.xml"

echo "AutoRun.txt: $(cat "$area/AutoRun.txt")"
export QT_QPA_PLATFORM=offscreen
exec "$bin/DeviceHostAuto" "$address"
