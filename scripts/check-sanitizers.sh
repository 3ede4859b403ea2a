#!/usr/bin/env bash
# The checking builds: build-asan (-DLUMO_SANITIZE=address,undefined) and
# build-tsan (-DLUMO_SANITIZE=thread), each built whole and every test run.
# Fails on a failed test or on any sanitizer report, also of a program a test
# started. LUMO_JOBS sets the parallel jobs (default: every processor).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/install-deps.sh"
jobs=${LUMO_JOBS:-$(nproc)}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
. "$top/scripts/sanitizer-env.sh"

status=0
for build in asan:address,undefined tsan:thread; do
  dir=$top/build-${build%%:*}
  echo "== $dir (${build#*:})"
  cmake -S "$top" -B "$dir" -G Ninja -DLUMO_SANITIZE="${build#*:}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  (
    lumo_sanitizer_env "$dir"
    rc=0
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || rc=1
    lumo_sanitizer_reports "$dir" || rc=1
    exit $rc
  ) || status=1
done
[ $status -eq 0 ] && echo "Sanitizer builds: every test passed, no reports."
exit $status
