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

# Only what ships: the tests and benchmarks are the test command's.
LUMO_BUILD_TARGETS=lumora_ship bash "$top/scripts/build.sh"

bin="$top/build/bin"
area="$bin/FileData"
# What a user put there before stays, the sample project too.
bash "$top/scripts/file-area.sh" "$bin"

echo "AutoRun.txt: $(cat "$area/AutoRun.txt")"
export QT_QPA_PLATFORM=offscreen
exec "$bin/DeviceHostAuto" "$address"
