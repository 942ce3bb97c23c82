#!/usr/bin/env bash
# run.sh [SECONDS [DIR]]: the long fuzz run. Builds the fuzz targets with clang, AddressSanitizer
# and UBSan in DIR (default build-fuzz) and runs every target for SECONDS (default 600), two at
# a time, from its seeds in fuzz/corpus and what earlier runs in DIR have learnt (DIR/work).
# What breaks a target is kept in DIR/work/<target>/findings: make each a test case of the
# parser's own tests, then add the input to the target's seeds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}
dir=${2:-$root/build-fuzz}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++-14 \
  -DMORVEL_FUZZ=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
cd "$dir"
rm -f work/*/summary
status=0
MORVEL_FUZZ_SECONDS=$seconds ctest --output-on-failure -j 2 --timeout $((seconds + 300)) || status=$?
cat work/*/summary
exit "$status"
