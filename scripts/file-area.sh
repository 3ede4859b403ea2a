#!/usr/bin/env bash
# Prepares the device controller's file area beside the programs in the folder
# given as the only argument (scripts/run.sh uses build/bin): the sample
# project FileData/sample/sample.lumo (scripts/sample-project.sh), an
# FileData/AutoRun.txt naming it and a camera config string in opt.xml.
# What a user put there before stays, the sample project too.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bin=$1
area="$bin/FileData"
[ -f "$area/sample/sample.lumo" ] || bash "$here/sample-project.sh" "$area"
mkdir -p "$area/sample/shots"
[ -f "$area/AutoRun.txt" ] || printf '%s' 'sample/sample.lumo' > "$area/AutoRun.txt"
[ -f "$bin/opt.xml" ] || printf '%s' '<PixFmt>1</PixFmt><ROI>640,480</ROI>' > "$bin/opt.xml"
