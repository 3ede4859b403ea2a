#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. Arguments go to
# CMake (e.g. -DLUMO_BUILD_BENCH=OFF).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh" "$@"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
ctest --test-dir "$top/build" --output-on-failure -j "$(nproc)"
