#!/usr/bin/env bash
# run-target.sh FUZZER SEEDS WORK SECONDS RUNS: runs one libFuzzer target from its seeds,
# collecting what it learns in WORK/corpus and what breaks it in WORK/findings; one line of
# figures goes to WORK/summary. Fails when the target found a crash, a broken property, a leak
# or a time-out.
#
# As a test of the suite it is reproducible: a fixed seed (MORVEL_FUZZ_SEED, default 1), RUNS
# inputs from the kept seeds only, SECONDS as a cap for a slow machine (a capped run is a
# prefix of the same sequence, so it cannot find what the full run does not). A failure is
# replayed with the same seed, or by giving the finding to the target.
# MORVEL_FUZZ_SECONDS, when set, makes it an exploring run instead (fuzz/run.sh): that many
# seconds, no limit of inputs, a random seed unless MORVEL_FUZZ_SEED is set (printed either
# way), going on from what earlier runs in WORK learnt.
set -euo pipefail
fuzzer=$1 seeds=$2 work=$3 seconds=$4 runs=$5
name=$(basename "$fuzzer")
if [ -n "${MORVEL_FUZZ_SECONDS:-}" ]; then
  seconds=$MORVEL_FUZZ_SECONDS runs=-1 seed=${MORVEL_FUZZ_SEED:-0}
else
  seed=${MORVEL_FUZZ_SEED:-1}
  rm -rf "$work/corpus"
fi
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
"$fuzzer" -seed="$seed" -runs="$runs" -max_total_time="$seconds" -max_len=16384 -timeout=10 \
  -rss_limit_mb=2560 -print_final_stats=1 -artifact_prefix="$work/findings/" "${options[@]}" \
  "$work/corpus" "$seeds" >"$work/log" 2>&1
status=$?
set -e
done=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)
used=$(sed -n 's/^INFO: Seed: *//p' "$work/log" | head -1)
capped=""
[ "$runs" -gt 0 ] && [ "${done:-0}" -lt "$runs" ] && [ "$status" -eq 0 ] &&
  capped=" (stopped at ${seconds} s, before its $runs)"
echo "$name: ${done:-0} inputs, seed ${used:-$seed}, exit $status$capped" | tee "$work/summary"
if [ "$status" -ne 0 ]; then
  tail -n 60 "$work/log"
  ls -1 "$work/findings"
  echo "replay: MORVEL_FUZZ_SEED=${used:-$seed} $0 $*   or   $fuzzer <finding>"
fi
exit "$status"
