#!/usr/bin/env bash
# How long the DOS program takes to start and install a package of one
# 1-byte file, in DOSBox at a fixed emulated speed, two ways:
# - wall time of DOSBox sessions, less an empty session (best and median of
#   RUNS; the host's load moves it by some milliseconds);
# - the emulated time in cycles, read with RDTSC before and after the
#   program in one session (DOSBox keeps it exactly, so the figure is the
#   same every run): the install, and PACK.EXE alone, which expands itself,
#   starts its runtime and ends because it carries no package.
# DOSBox performs DOS's calls (loading a program, files, the console) itself,
# outside the emulated processor. PACK.EXE alone gives a change of the
# expansion's cost in full; the install's figure may take in a few thousand
# cycles of it (seen in DOSBox 0.74: 50,000 more cycles in the expansion
# made a listing of the package, -L, 47,438 longer). Printed, not asserted.
# Usage: tests/bench/dos_startup.sh [build-dir]
#   CYCLES (default 10000), RUNS (default 9)
set -euo pipefail

cycles=${CYCLES:-10000}
runs=${RUNS:-9}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh"

mkdir -p "$work/src" "$work/one" "$work/none" "$work/tsc"
printf 'x' >"$work/src/ONE.TXT"
cp "$stub" "$work/src/pack.exe"
printf '[files]\r\nFile1=ONE.TXT\r\n' >"$work/src/SETUP.INI"
(cd "$work/src" && "$pack" -PSETUP.INI >/dev/null)
cp "$work/src/KORMIDEX.EXE" "$work/one/"
printf '@ECHO OFF\r\nKORMIDEX -UC:\\OUT\\\r\n' >"$work/one/RUN.BAT"
printf '@ECHO OFF\r\n' >"$work/none/RUN.BAT"

# Wall times in ns of $runs sessions in directory $1, one a line.
sessions() {
    local i
    for i in $(seq "$runs"); do
        rm -rf "$1/OUT" && mkdir -p "$1/OUT"
        local t0 t1
        t0=$(date +%s%N)
        HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
            dosbox -conf "$work/dosbox.conf" -c "mount c \"$1\"" -c "c:" -c "CALL RUN.BAT" -c "exit" \
            >/dev/null 2>&1 </dev/null
        t1=$(date +%s%N)
        echo $((t1 - t0))
    done
}

# TSC.COM prints the time-stamp counter's low half in hex. DOSBox gives the
# RDTSC instruction to a Pentium only; its counter is the emulated time in
# cycles at the fixed speed.
cat >"$work/tsc/tsc.s" <<'EOF'
    .code16
    .arch i586
    .globl _start
_start:
    rdtsc
    movl %eax, %edx
    movw $digits + 8, %di
    movw $8, %cx
1:  decw %di
    movb %dl, %al
    andb $15, %al
    addb $'0', %al
    cmpb $'9', %al
    jbe 2f
    addb $7, %al
2:  movb %al, (%di)
    shrl $4, %edx
    loop 1b
    movb $9, %ah
    movw $digits, %dx
    int $0x21
    movw $0x4C00, %ax
    int $0x21
digits:
    .ascii "00000000\r\n$"
EOF
as --32 -o "$work/tsc/tsc.o" "$work/tsc/tsc.s"
ld -m elf_i386 --oformat binary -Ttext 0x100 -e _start -o "$work/tsc/TSC.COM" "$work/tsc/tsc.o"
cp "$work/dosbox.conf" "$work/tsc/dosbox.conf"
printf '[cpu]\ncputype=pentium_slow\ncore=normal\n' >>"$work/tsc/dosbox.conf"

# Emulated cycles of the command line $1 in directory $2: the counter read
# around it, less two readings in a row.
emulated_cycles() {
    cp "$work/tsc/TSC.COM" "$2/"
    rm -rf "$2/OUT" "$2/TSC.TXT" && mkdir -p "$2/OUT"
    printf '@ECHO OFF\r\nTSC >C:\\TSC.TXT\r\nTSC >>C:\\TSC.TXT\r\n%s\r\nTSC >>C:\\TSC.TXT\r\n' "$1" >"$2/TSC.BAT"
    HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
        dosbox -conf "$work/tsc/dosbox.conf" -c "mount c \"$2\"" -c "c:" -c "CALL TSC.BAT" -c "exit" \
        >/dev/null 2>&1 </dev/null
    tr -d '\r' <"$2/TSC.TXT" | {
        read -r a && read -r b && read -r c || { echo "no counter readings" >&2; exit 1; }
        echo $(((16#$c - 16#$b) - (16#$b - 16#$a)))
    }
}

mkdir -p "$work/alone"
cp "$stub" "$work/alone/PACK.EXE"
c_one=$(emulated_cycles 'KORMIDEX -UC:\OUT\' "$work/one")
c_alone=$(emulated_cycles 'PACK >NUL' "$work/alone")

sessions "$work/none" | sort -n >"$work/none.txt"
sessions "$work/one" | sort -n >"$work/one.txt"
awk -v c="$cycles" -v b="$(stat -c %s "$stub")" -v r="$runs" -v co="$c_one" -v ca="$c_alone" '
    FNR == 1 { f++ }
    f == 1 { n[FNR] = $1 }
    f == 2 { o[FNR] = $1 }
    END {
        m = int((r + 1) / 2)
        printf "DOSBox cycles=fixed %d, PACK.EXE %d bytes:\n", c, b
        printf "  install of a 1-byte package %.0f ms best, %.0f ms median of %d (sessions %.0f and %.0f ms, empty %.0f and %.0f ms)\n",
               (o[1] - n[1]) / 1e6, (o[m] - n[m]) / 1e6, r, o[1] / 1e6, o[m] / 1e6, n[1] / 1e6, n[m] / 1e6
        printf "  emulated cycles: the install %d (%.1f ms at %d a ms), PACK.EXE alone %d (%.1f ms)\n",
               co, co / c, c, ca, ca / c
    }' "$work/none.txt" "$work/one.txt"
