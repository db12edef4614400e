#!/usr/bin/env bash
# Builds the fuzz targets with clang in build-fuzz/, makes their seed
# corpora, and runs each target for a bounded time (FUZZ_SECONDS each, 30 by
# default). Exits non-zero when a build fails or a target finds a crash, a
# sanitizer report, a leak, a broken invariant or a hang; the input that did
# it is kept in build-fuzz/fuzz-findings/.
# Needs the Debian packages clang, libfuzzer-14-dev and libclang-rt-14-dev
# (the sanitizer runtimes, only recommended by clang).
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-30}
jobs=${FUZZ_BUILD_JOBS:-2}

if ! cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DKORM_FUZZ=ON >/dev/null ||
   ! cmake --build "$build" -j"$jobs" --target korm_fuzzers; then
    echo "=== fuzz: BUILD FAILED"
    exit 1
fi

seeds="$build/tests/fuzz/seeds"
corpus="$build/fuzz-corpus"
findings="$build/fuzz-findings"
rm -rf "$seeds"
mkdir -p "$corpus" "$findings"
"$build/tests/fuzz/fuzz_make_seeds" "$seeds" || exit 1

failed=0
total=0
for name in locator unpack script inflate; do
    mkdir -p "$corpus/$name"
    log="$findings/$name.log"
    echo "=== fuzz_$name: $seconds s"
    # New inputs go to the work corpus, the seeds stay as made.
    "$build/tests/fuzz/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$findings/$name-" \
        "$corpus/$name" "$seeds/$name" >"$log" 2>&1
    status=$?
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
    echo "fuzz_$name: ${runs:-?} executions, exit status $status"
    total=$((total + ${runs:-0}))
    if [ "$status" -ne 0 ]; then
        failed=1
        echo "=== fuzz_$name FOUND A FAULT; the input is under $findings:"
        grep -E -m 5 "invariant broken|ERROR:|SUMMARY:" "$log"
    fi
done
echo "=== fuzz: $total executions in all"
if [ "$failed" -ne 0 ]; then
    echo "=== fuzz: FAILED"
    exit 1
fi
echo "=== fuzz: no findings"
