#!/usr/bin/env bash
# Installs what is missing, builds, writes the sample two-task project
# build/bin/sample-designer.lumo and starts the designer LumoraStudio from
# build/bin. Without a display it runs on a virtual one (xvfb-run).
# Open the sample with 设定 > 打开, then press 执行所有任务.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)

# Only what ships: the tests and benchmarks are the test command's.
LUMO_BUILD_TARGETS=lumora_ship bash "$top/scripts/build.sh"

bin="$top/build/bin"
bash "$top/scripts/designer-sample.sh" "$bin/sample-designer.lumo"
echo "Sample project: $bin/sample-designer.lumo"

cd "$bin"
if [ -n "${DISPLAY:-}" ]; then
  exec ./LumoraStudio
fi
exec xvfb-run -a -s "-screen 0 1280x800x24" ./LumoraStudio
