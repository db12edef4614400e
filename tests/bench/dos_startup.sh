#!/usr/bin/env bash
# How long the DOS program takes to start and install a package of one
# 1-byte file: wall time of DOSBox sessions at a fixed emulated speed, less
# an empty session. What the emulated processor spends here is mostly the
# program's start-up (loading and expanding its image, the runtime) and the
# two `cls` runs of the install. Printed, not asserted.
# Usage: tests/bench/dos_startup.sh [build-dir]
#   CYCLES (default 10000), RUNS (default 9; the best run counts)
set -euo pipefail

cycles=${CYCLES:-10000}
runs=${RUNS:-9}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh"

mkdir -p "$work/src" "$work/one" "$work/none"
printf 'x' >"$work/src/ONE.TXT"
cp "$stub" "$work/src/pack.exe"
printf '[files]\r\nFile1=ONE.TXT\r\n' >"$work/src/SETUP.INI"
(cd "$work/src" && "$pack" -PSETUP.INI >/dev/null)
cp "$work/src/KORMIDEX.EXE" "$work/one/"
printf '@ECHO OFF\r\nKORMIDEX -UC:\\OUT\\\r\n' >"$work/one/RUN.BAT"
printf '@ECHO OFF\r\n' >"$work/none/RUN.BAT"

t_none=$(session "$work/none")
t_one=$(session "$work/one")
awk -v n="$t_none" -v o="$t_one" -v c="$cycles" -v b="$(stat -c %s "$stub")" 'BEGIN {
    printf "DOSBox cycles=fixed %d, PACK.EXE %d bytes:\n", c, b
    printf "  install of a 1-byte package %.0f ms (session %.0f ms, empty session %.0f ms)\n",
           (o - n) / 1e6, o / 1e6, n / 1e6
}'
