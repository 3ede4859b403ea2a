#!/usr/bin/env bash
# Installs what is missing, then configures and builds into build/:
# everything, or only the targets named in LUMO_BUILD_TARGETS.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
cmake -S "$top" -B "$top/build" -G Ninja "$@" >/dev/null
cmake --build "$top/build" ${LUMO_BUILD_TARGETS:+--target $LUMO_BUILD_TARGETS}
