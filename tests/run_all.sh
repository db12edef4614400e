#!/usr/bin/env bash
# Builds the program and every test twice, plainly in build/ and with
# AddressSanitizer and UBSan in build-asan/, then runs ctest in both.
# Exits non-zero when a build or any test fails.
set -uo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 4)
# The emulator tests (labels dosbox, freedos and old_machines, the last
# DOSBox-X under Node) each keep an emulator busy
# and wait on its clock (the FreeDOS disk-change rule, break keys typed at
# a prompt): more of them at once than there are cores makes them miss
# their timeouts, and the count of processors a machine reports can exceed
# the cores it really has. They run two at a time, the rest on every core.
emulator_jobs=${KORM_TEST_JOBS:-2}
emulators='dosbox|freedos|old_machines'
failed=0
summary=()
built=()

build_tree() {
    local dir=$1
    shift
    echo "=== $dir: configure and build"
    if cmake -S "$root" -B "$root/$dir" "$@" && cmake --build "$root/$dir" -j"$jobs"; then
        built+=("$dir")
    else
        echo "=== $dir: BUILD FAILED"
        summary+=("$dir: build failed")
        failed=1
    fi
}

# Runs ctest in the tree dir with the jobs given and the label options in
# the remaining arguments; what stands for the tests in the summary.
run_tests() {
    local dir=$1 what=$2 test_jobs=$3
    shift 3
    echo "=== $dir: ctest, $what"
    # The tests never read the terminal; their standard input is /dev/null.
    local log status=0
    log=$(mktemp)
    ctest --test-dir "$root/$dir" --output-on-failure -j"$test_jobs" --timeout 120 "$@" </dev/null \
        | tee "$log" || status=$?
    summary+=("$dir, $what: $(grep -E 'tests passed|No tests were found' "$log" | tail -n 1)")
    rm -f "$log"
    if [ "$status" -ne 0 ]; then
        echo "=== $dir: TESTS FAILED ($what)"
        failed=1
    fi
}

is_built() {
    local dir
    for dir in "${built[@]}"; do
        [ "$dir" = "$1" ] && return 0
    done
    return 1
}

build_tree build
build_tree build-asan -DKORM_SANITIZE=ON

if is_built build; then
    run_tests build "host tests" "$jobs" -LE "$emulators"
    run_tests build "emulator tests" "$emulator_jobs" -L "$emulators"
fi
# PACK.EXE is the same DOS program in both trees, so the FreeDOS scenarios
# (a minute of emulated machine each) run in the plain tree only; the
# others still run against the sanitized host program.
if is_built build-asan; then
    run_tests build-asan "host tests" "$jobs" -LE "$emulators"
    run_tests build-asan "emulator tests" "$emulator_jobs" -L 'dosbox|old_machines'
fi

echo "=== ctest summaries"
for line in "${summary[@]}"; do
    echo "$line"
done
if [ "$failed" -ne 0 ]; then
    echo "=== some builds or tests FAILED"
    exit 1
fi
echo "=== all builds and tests passed"
