#!/usr/bin/env bash
# Builds the program and every test twice, plainly in build/ and with
# AddressSanitizer and UBSan in build-asan/, and runs ctest in both.
# Exits non-zero when a build or any test fails.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)
failed=0

run_in() {
    local dir=$1
    shift
    echo "=== $dir: configure and build"
    if ! cmake -S "$root" -B "$root/$dir" "$@" || ! cmake --build "$root/$dir" -j"$jobs"; then
        echo "=== $dir: BUILD FAILED"
        failed=1
        return
    fi
    echo "=== $dir: ctest"
    # The tests never read the terminal; their standard input is /dev/null.
    if ! ctest --test-dir "$root/$dir" --output-on-failure -j"$jobs" --timeout 120 </dev/null; then
        echo "=== $dir: TESTS FAILED"
        failed=1
    fi
}

run_in build
run_in build-asan -DKORM_SANITIZE=ON

if [ "$failed" -ne 0 ]; then
    echo "=== some builds or tests FAILED"
    exit 1
fi
echo "=== all builds and tests passed"
