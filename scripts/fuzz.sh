#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets of tests/fuzz with clang and
# libFuzzer, under the address and undefined-behaviour sanitizers, in
# build-fuzz/, and runs each for the given time, at most JOBS at once.
#
#   bash scripts/fuzz.sh [SECONDS per target, default 600] [JOBS, default 4] [TARGET...]
#
# What the runs find goes to build-fuzz/fuzz/<target>/: corpus/ (inputs that
# reached new code), crash-*, leak-*, timeout-*, oom-* (failing inputs) and
# log (libFuzzer's output, "Done N runs" at its end). Put a failing input,
# once mended, into tests/fuzz/corpus/<target>/ so that ctest keeps it.
# Every target is built and run even when another fails; the script fails
# when any target does not build or its run fails (a failing input found, or
# the program ending early).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-600}
jobs=${2:-4}
shift $(( $# < 2 ? $# : 2 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(FuzzPackage FuzzProject FuzzConfigText FuzzToneTools FuzzImageLoad)

bash "$top/scripts/install-deps.sh"
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMO_SANITIZE=address,undefined,fuzzer-no-link -DLUMO_FUZZ_LIBFUZZER=ON -DLUMO_BUILD_BENCH=OFF -DLUMO_GPU_DEVICE_CODE=OFF >/dev/null
built=()
failed=()
for t in "${targets[@]}"; do
  if ninja -C "$build" -j "$jobs" "$t"; then
    built+=("$t")
  else
    echo "$t: FAILED to build"
    failed+=("$t")
  fi
done

# Same lengths as the ctest runs (tests/fuzz/CMakeLists.txt).
max_len() {
  case $1 in
    FuzzPackage) echo 8192 ;;
    FuzzProject) echo 16384 ;;
    FuzzImageLoad) echo 65536 ;;
    *) echo 4096 ;;
  esac
}

run_one() {
  local t=$1 out="$build/fuzz/$1"
  mkdir -p "$out/corpus"
  # Fast stacks while fuzzing; every report still stops the run. An input
  # may take 100 s, as under the thread sanitizer in ctest: this build
  # (sanitizers and coverage) runs the work some 15 to 25 times slower than
  # the plain one, whose inputs get 10 s (the seed input at ToneTools' region
  # limit: 1 s plain, 16 to 29 s here).
  if ASAN_OPTIONS=fast_unwind_on_malloc=1:detect_leaks=1 \
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    QT_QPA_PLATFORM=offscreen \
    "$build/tests/fuzz/$t" -max_total_time="$secs" -timeout=100 -rss_limit_mb=2048 \
    -max_len="$(max_len "$t")" -dict="$top/tests/fuzz/dict/$t.dict" -print_final_stats=1 \
    -artifact_prefix="$out/" "$out/corpus" "$top/tests/fuzz/corpus/$t" >"$out/log" 2>&1; then
    echo "$t: $(grep -E '^Done [0-9]+ runs' "$out/log" | tail -1)"
  else
    echo "$t: FAILED (exit $?), see $out/log"
    return 1
  fi
}
export -f run_one max_len
export build secs top

status=0
[ ${#failed[@]} -eq 0 ] || status=1
if [ ${#built[@]} -gt 0 ]; then
  printf '%s\n' "${built[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one {}' || status=1
fi
if [ $status -eq 0 ]; then
  echo "Fuzzing: every target built and ran without a finding."
else
  echo "Fuzzing: FAILED (see the lines above)."
fi
exit $status
