# Sourced by the sanitizer scripts: lumo_sanitizer_env DIR sends every
# sanitizer report of the programs run from now on (the test programs and the
# programs they start) to files DIR/sanitizer-logs/<kind>.<pid>, so that a
# report of a child process that its test does not look at is not lost;
# lumo_sanitizer_reports DIR prints the reports and fails when there are any.
# The undefined-behaviour checks stop the program at their first report
# (halt_on_error): in GCC's address,undefined runtime a report that lets the
# program go on is written to the error output whatever log_path says, where
# a test that passes would hide it.
lumo_sanitizer_env() {
  local logs=$1/sanitizer-logs
  rm -rf "$logs"
  mkdir -p "$logs"
  export ASAN_OPTIONS="log_path=$logs/asan${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
  export LSAN_OPTIONS="print_suppressions=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:log_path=$logs/ubsan${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
  export TSAN_OPTIONS="log_path=$logs/tsan${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
}

lumo_sanitizer_reports() {
  local logs=$1/sanitizer-logs
  local found
  found=$(grep -lE 'ERROR: |WARNING: |runtime error' "$logs"/* 2>/dev/null || true)
  [ -z "$found" ] && return 0
  for f in $found; do
    echo "==== $f"
    cat "$f"
  done
  echo "Sanitizer reports: $(echo "$found" | wc -l) file(s) in $logs" >&2
  return 1
}
