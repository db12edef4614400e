#!/usr/bin/env bash
# What the CRC costs the DOS program: wall time of DOSBox sessions at a
# fixed emulated speed, each installing a package of one 512 KiB file, with the checksum trailer (every byte goes through the CRC, 32 KiB
# at a time) and without it (the same extraction, no CRC), less an empty
# session. DOSBox performs the disk I/O itself, so what the emulated
# processor spends is mostly the program's own work; the difference, times
# the cycles per millisecond, over the bytes, is the CRC's instructions per
# byte. Printed, not asserted.
# Usage: tests/bench/dos_crc.sh [build-dir]
#   CYCLES (default 8000, about a 386DX at 33 MHz in DOSBox's units), RUNS (3),
#   KIB (file size, default 512)
set -euo pipefail

cycles=${CYCLES:-8000}
runs=${RUNS:-3}
kib=${KIB:-512}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh"

mkdir -p "$work/src" "$work/sum" "$work/plain" "$work/none"
head -c $((kib * 1024)) /dev/urandom >"$work/src/BIG.BIN"
cp "$stub" "$work/src/pack.exe"
printf '[files]\r\nFile1=BIG.BIN\r\n' >"$work/src/SETUP.INI"
(cd "$work/src" && "$pack" -PSETUP.INI >/dev/null)
cp "$work/src/KORMIDEX.EXE" "$work/sum/"
size=$(stat -c %s "$work/src/KORMIDEX.EXE")
head -c $((size - 26)) "$work/src/KORMIDEX.EXE" >"$work/plain/KORMIDEX.EXE"  # trailer of one file: 26 bytes
# (A FOR loop in DOSBox's shell does not start programs.)
printf '@ECHO OFF\r\nKORMIDEX -UC:\\OUT\\\r\n' >"$work/sum/RUN.BAT"
cp "$work/sum/RUN.BAT" "$work/plain/RUN.BAT"
printf '@ECHO OFF\r\n' >"$work/none/RUN.BAT"

t_none=$(session "$work/none")
t_sum=$(session "$work/sum")
t_plain=$(session "$work/plain")
awk -v n="$t_none" -v s="$t_sum" -v p="$t_plain" -v c="$cycles" -v k="$kib" 'BEGIN {
    s = (s - n) / 1e9; p = (p - n) / 1e9
    printf "DOSBox cycles=fixed %d, one %d KiB file per install:\n", c, k
    printf "  install with CRC    %.2f s\n  install without CRC %.2f s\n", s, p
    printf "  CRC cost: %.2f s per MiB, %.0f ms per 32 KiB piece; install with CRC = %.2fx without\n",
           (s - p) * 1024 / k, (s - p) * 1000 * 32 / k, s / p
    # DOSBox runs the set number of instructions per emulated millisecond.
    printf "  CRC: %.2f emulated instructions per byte\n", (s - p) * c * 1000 / (k * 1024)
}'
