#!/usr/bin/env bash
# run-target.sh FUZZER SEEDS WORK SECONDS: runs one libFuzzer target for a fixed time from its
# seeds, collecting what it learns in WORK/corpus and what breaks it in WORK/findings; one line
# of figures goes to WORK/summary.
# MORVEL_FUZZ_SECONDS, when set, overrides SECONDS. Fails when the target found a crash, a
# broken property, a leak or a time-out.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3
seconds=${MORVEL_FUZZ_SECONDS:-$4}
mkdir -p "$work/corpus" "$work/findings"
dict=$(dirname "$0")/dict/$(basename "$seeds").dict
options=()
[ -f "$dict" ] && options+=(-dict="$dict")
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# Leaks inside the system's libraries that Qt loads (fontconfig and the like) are not findings:
# the suite's own suppressions apply, however the target is started.
suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/lsan.supp
export LSAN_OPTIONS="suppressions=$suppressions${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
# Inputs of up to 16 KB; an input that takes more than 10 s is a finding of its own.
set +e
"$fuzzer" -max_total_time="$seconds" -max_len=16384 -timeout=10 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$work/findings/" "${options[@]}" "$work/corpus" "$seeds" \
  >"$work/log" 2>&1
status=$?
set -e
runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
echo "$(basename "$fuzzer"): ${runs:-0} inputs in ${seconds} s, exit $status" | tee "$work/summary"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  ls -1 "$work/findings"
fi
exit "$status"
