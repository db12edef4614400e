#!/usr/bin/env bash
# Builds the program and every test twice, plainly in build/ and with
# AddressSanitizer and UBSan in build-asan/, and runs ctest in both.
# Exits non-zero when a build or any test fails.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)
# The DOS scenarios each keep an emulator busy and wait on its clock (the
# FreeDOS disk-change rule, break keys typed at a prompt): more of them at
# once than there are cores makes them miss their timeouts, and the count
# of processors a machine reports can exceed the cores it really has.
test_jobs=${KORM_TEST_JOBS:-2}
failed=0
summary=()

run_in() {
    local dir=$1
    shift
    echo "=== $dir: configure and build"
    if ! cmake -S "$root" -B "$root/$dir" "$@" || ! cmake --build "$root/$dir" -j"$jobs"; then
        echo "=== $dir: BUILD FAILED"
        summary+=("$dir: build failed")
        failed=1
        return
    fi
    echo "=== $dir: ctest"
    # The tests never read the terminal; their standard input is /dev/null.
    local log status=0
    log=$(mktemp)
    ctest --test-dir "$root/$dir" --output-on-failure -j"$test_jobs" --timeout 120 $ctest_extra </dev/null \
        | tee "$log" || status=$?
    summary+=("$dir: $(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)")
    rm -f "$log"
    if [ "$status" -ne 0 ]; then
        echo "=== $dir: TESTS FAILED"
        failed=1
    fi
}

ctest_extra=
run_in build
# PACK.EXE is the same DOS program in both trees, so the FreeDOS scenarios
# (a minute of emulated machine each) run in the plain tree only; the
# DOSBox ones still run against the sanitized host program.
ctest_extra="-LE freedos"
run_in build-asan -DKORM_SANITIZE=ON

echo "=== ctest summaries"
for line in "${summary[@]}"; do
    echo "$line"
done
if [ "$failed" -ne 0 ]; then
    echo "=== some builds or tests FAILED"
    exit 1
fi
echo "=== all builds and tests passed"
