#!/usr/bin/env bash
# What the CRC costs the DOS program: wall time of DOSBox sessions at a
# fixed emulated speed, each installing a package of one 512 KiB file, with the checksum trailer (every byte goes through the CRC, 32 KiB
# at a time) and without it (the same extraction, no CRC), less an empty
# session. DOSBox performs the disk I/O itself, so what the emulated
# processor spends is mostly the program's own work. Printed, not asserted.
# Usage: tests/bench/dos_crc.sh [build-dir]
#   CYCLES (default 8000, about a 386DX at 33 MHz in DOSBox's units), RUNS (3),
#   KIB (file size, default 512)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
cycles=${CYCLES:-8000}
runs=${RUNS:-3}
kib=${KIB:-512}
command -v dosbox >/dev/null || { echo "dosbox is not installed" >&2; exit 1; }
[ -x "$pack" ] && [ -f "$stub" ] || { echo "build $pack and $stub first" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-dosbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
grep -v '^cycles=' "$root/tests/support/dosbox.conf" >"$work/dosbox.conf"
echo "cycles=fixed $cycles" >>"$work/dosbox.conf"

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
for d in sum plain none; do mkdir -p "$work/$d/OUT"; done

# Best wall time of $runs DOSBox sessions running RUN.BAT in directory $1.
session() {
    local best= t0 t1 ns
    for _ in $(seq "$runs"); do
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
t_sum=$(session "$work/sum")
t_plain=$(session "$work/plain")
awk -v n="$t_none" -v s="$t_sum" -v p="$t_plain" -v c="$cycles" -v k="$kib" 'BEGIN {
    s = (s - n) / 1e9; p = (p - n) / 1e9
    printf "DOSBox cycles=fixed %d, one %d KiB file per install:\n", c, k
    printf "  install with CRC    %.2f s\n  install without CRC %.2f s\n", s, p
    printf "  CRC cost: %.2f s per MiB, %.0f ms per 32 KiB piece; install with CRC = %.2fx without\n",
           (s - p) * 1024 / k, (s - p) * 1000 * 32 / k, s / p
}'
