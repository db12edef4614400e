#!/usr/bin/env bash
# How long the DOS program takes to start and install a package of one
# 1-byte file: wall time of DOSBox sessions at a fixed emulated speed, less
# an empty session. What the emulated processor spends here is mostly the
# program's start-up (loading and expanding its image, the runtime) and the
# two `cls` runs of the install. Printed, not asserted.
# Usage: tests/bench/dos_startup.sh [build-dir]
#   CYCLES (default 10000), RUNS (default 9; the best run counts)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
cycles=${CYCLES:-10000}
runs=${RUNS:-9}
command -v dosbox >/dev/null || { echo "dosbox is not installed" >&2; exit 1; }
[ -x "$pack" ] && [ -f "$stub" ] || { echo "build $pack and $stub first" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-dosstart-XXXXXX)
trap 'rm -rf "$work"' EXIT
grep -v '^cycles=' "$root/tests/support/dosbox.conf" >"$work/dosbox.conf"
echo "cycles=fixed $cycles" >>"$work/dosbox.conf"

mkdir -p "$work/src" "$work/one" "$work/none"
printf 'x' >"$work/src/ONE.TXT"
cp "$stub" "$work/src/pack.exe"
printf '[files]\r\nFile1=ONE.TXT\r\n' >"$work/src/SETUP.INI"
(cd "$work/src" && "$pack" -PSETUP.INI >/dev/null)
cp "$work/src/KORMIDEX.EXE" "$work/one/"
printf '@ECHO OFF\r\nKORMIDEX -UC:\\OUT\\\r\n' >"$work/one/RUN.BAT"
printf '@ECHO OFF\r\n' >"$work/none/RUN.BAT"
mkdir -p "$work/one/OUT" "$work/none/OUT"

# Best wall time of $runs DOSBox sessions running RUN.BAT in directory $1.
session() {
    local best= t0 t1 ns
    for _ in $(seq "$runs"); do
        rm -f "$1/OUT/ONE.TXT"
        t0=$(date +%s%N)
        HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
            dosbox -conf "$work/dosbox.conf" -c "mount c \"$1\"" -c "c:" -c "CALL RUN.BAT" -c "exit" \
            >/dev/null 2>&1 </dev/null
        t1=$(date +%s%N)
        ns=$((t1 - t0))
        if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
    done
    echo "$best"
}

t_none=$(session "$work/none")
t_one=$(session "$work/one")
awk -v n="$t_none" -v o="$t_one" -v c="$cycles" -v b="$(stat -c %s "$stub")" 'BEGIN {
    printf "DOSBox cycles=fixed %d, PACK.EXE %d bytes:\n", c, b
    printf "  install of a 1-byte package %.0f ms (session %.0f ms, empty session %.0f ms)\n",
           (o - n) / 1e6, o / 1e6, n / 1e6
}'
