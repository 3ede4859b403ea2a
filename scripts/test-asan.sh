#!/usr/bin/env bash
# Builds build-asan (-DLUMO_SANITIZE=address,undefined) with the tests of the
# step data store, the engine, the device controller, the image library, the
# conversion steps, the script step, the designer and the step dialog kit, and
# the table of hostile config strings run through the step plug-ins
# (HostileConfigTest), and runs them. Fails on a failed test or on any
# sanitizer report, also of a program a test started. Built at -O1, as the sanitizers are usually run: it
# compiles in three quarters of the time of the Release -O3.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$top/build-asan
groups=(stepdata engine_drawing engine_embed engine_registry engine_saveload engine_sources
        engine_tags engine_tasks devicehost devicehost_run imagelib convert script designer dialogs)
jobs=${LUMO_JOBS:-$(nproc)}

cmake -S "$top" -B "$dir" -G Ninja -DLUMO_SANITIZE=address,undefined \
  -DCMAKE_C_FLAGS_RELEASE="-O1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELEASE="-O1 -DNDEBUG" >/dev/null
targets=()
for g in "${groups[@]}"; do
  [ -d "$top/tests/$g" ] && targets+=("tests/$g/all")
done
targets+=(HostileConfigTest)
cmake --build "$dir" -j "$jobs" --target "${targets[@]}"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
. "$top/scripts/sanitizer-env.sh"
lumo_sanitizer_env "$dir"
status=0
# One run over the groups' labels, so that the processors are kept busy
# from one group's tests to the next.
labels=$(IFS='|'; echo "${groups[*]}")
ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L "^($labels)\$" || status=1
ctest --test-dir "$dir/tests/store_growth" --output-on-failure -j "$jobs" -R '^Hostile/' || status=1
lumo_sanitizer_reports "$dir" || status=1
exit $status
