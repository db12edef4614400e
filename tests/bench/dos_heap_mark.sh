#!/usr/bin/env bash
# The high-water mark of the DOS program's free store during an
# extraction, measured in DOSBox: KHOOK.COM (heap_fill.S) stays resident
# and fills the next program's free store with A5h at its start-up (its
# first memory resize, after the image is expanded and before the store is
# used); the installer runs (test mode -T, or a whole install into
# C:\OUT\), and KMARK.COM (memory_mark.S), loaded where the installer was,
# lists the runs of A5h that are left. Placed by the program's map
# (PACK.IMG.map: code size, the free store's start and end), the highest
# run in the store is the part never used: above it lie the blocks taken
# from the top (the transfer buffer, 32,770 bytes with its header, and the
# CRC's table below it), below it the blocks taken first fit from the
# bottom, up to the end of the highest one at the peak (with -T: the
# tables, the checksums and the inflater's tables, whose input buffer, the
# last part of their block, is always written).
# During an install each command is lent the memory from 1 KiB above the
# blocks held then, and the interpreter writes there too: the bottom part
# ends at the higher of the two (for a compressed package the inflater's
# block, freed before the commands, is the higher). Runs lower down are
# parts of blocks that were taken but not written. An install gives its
# transient code back once the files are extracted (the data segment moves
# down over it and the heap's headers are written again, lower), which
# writes into memory that the extraction never used: its figure is an
# upper bound ("at most"); -T, which releases nothing, gives the exact peak
# of the same tables, checksums and inflater.
# For the corpus (tests/bench/corpus.sh, or the files of a folder)
# packed uncompressed and with `[Package] Compress=yes`. Printed, not asserted.
# Usage: tests/bench/dos_heap_mark.sh [corpus-dir] [build-dir]
set -euo pipefail

cycles=0
runs=1
corpus_arg=${1:-}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh" "${2:-}"
sed -i "s/^cycles=.*/cycles=max/" "$work/dosbox.conf"
# The uncompressed package has PACK.EXE as its stub, the compressed one
# PACKZ.EXE; each program's map places its free store.
stubz=$build/dos/PACKZ.EXE
[ -f "$stubz" ] || { echo "build $stubz first" >&2; exit 1; }
for map in "$build/dos/PACK.IMG.map" "$build/dos/PACKZ.IMG.map"; do
    [ -f "$map" ] || { echo "no $map" >&2; exit 1; }
done
# The value of symbol $2 in the map of program $1 (PACK or PACKZ).
sym() { echo $(($(awk -v s="$2" '$2 == s { print $1; exit }' "$build/dos/$1.IMG.map"))); }

for tool in memory_mark:KMARK heap_fill:KHOOK; do
    ${CXX:-g++} -m16 -c "$root/tests/bench/${tool%:*}.S" -o "$work/${tool#*:}.o"
    ld -m elf_i386 -Ttext=0x100 -e _start --oformat=binary -o "$work/${tool#*:}.COM" "$work/${tool#*:}.o"
done
# The free store's start, little-endian, at offset 3 of KHOOK.COM: one copy
# for each program, KHOOK.COM and KHOOKZ.COM.
cp "$work/KHOOK.COM" "$work/KHOOKZ.COM"
for prog in PACK:KHOOK PACKZ:KHOOKZ; do
    heap_start=$(sym "${prog%:*}" __heap_start)
    printf "\\x$(printf %02x $((heap_start & 255)))\\x$(printf %02x $((heap_start >> 8)))" |
        dd of="$work/${prog#*:}.COM" bs=1 seek=3 conv=notrunc status=none
done
corpus=$corpus_arg
if [ -z "$corpus" ]; then
    corpus=$work/corpus
    "$root/tests/bench/corpus.sh" "$corpus" >/dev/null
fi
corpus=$(cd "$corpus" && pwd)
mapfile -t names < <(cd "$corpus" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)

mkdir -p "$work/c/RAW" "$work/c/DEFLATE" "$work/src"
for name in "${names[@]}"; do ln -s "$corpus/$name" "$work/src/$name"; done
{ printf '[files]\r\n'; i=0; for name in "${names[@]}"; do i=$((i + 1)); printf 'File%d=%s\r\n' $i "$name"; done; } \
    >"$work/src/PLAIN.INI"
{ printf '[Package]\r\nCompress=yes\r\n'; cat "$work/src/PLAIN.INI"; } >"$work/src/PACKED.INI"
(cd "$work/src" && cp "$stub" pack.exe && "$pack" -PPLAIN.INI >/dev/null && mv KORMIDEX.EXE "$work/c/RAW/" &&
    cp "$stubz" pack.exe && "$pack" -PPACKED.INI >/dev/null && mv KORMIDEX.EXE "$work/c/DEFLATE/")
cp "$work/KMARK.COM" "$work/KHOOK.COM" "$work/KHOOKZ.COM" "$work/c/"
{
    printf '@ECHO OFF\r\n'
    for set in RAW:KHOOK DEFLATE:KHOOKZ; do
        hook=${set#*:} set=${set%:*}
        printf 'CD \\%s\r\nC:\\%s\r\nKORMIDEX -T >NUL\r\nC:\\KMARK >C:\\%s.T\r\n' $set $hook $set
        printf 'C:\\%s\r\nKORMIDEX -UC:\\OUT\\ >NUL\r\nC:\\KMARK >C:\\%s.I\r\nCD \\\r\n' $hook $set
    done
} >"$work/c/RUN.BAT"
session "$work/c" >/dev/null
[ -z "${KORM_KEEP:-}" ] || cp -r "$work/c" "$KORM_KEEP"

# KMARK keeps 1 KiB and its block starts a paragraph (its header) above
# that; the installer's data segment starts 256 bytes (the PSP) plus its
# code above the same place. Offsets below are from KMARK's block.
echo "${#names[@]} files, $(du -cbL "${names[@]/#/$corpus/}" | tail -n1 | cut -f1) bytes"
for set in RAW DEFLATE; do
    prog=PACK && [ $set = DEFLATE ] && prog=PACKZ
    code=$(sym $prog __code_bytes) heap_start=$(sym $prog __heap_start) heap_end=$(sym $prog __heap_end)
    base=$((0x100 + code - 0x410))
    echo "free store of $prog.EXE (map): $heap_start..$heap_end of its data segment, $((heap_end - heap_start)) bytes"
    for run in T I; do
        f=$work/c/$set.$run
        [ -s "$f" ] || { echo "no result in $f: the session failed" >&2; exit 1; }
        label="uncompressed" && [ $set = DEFLATE ] && label="compressed"
        mode="-T" && [ $run = I ] && mode="install"
        top= gap=0
        while read -r start length; do
            s=$((16#$start - base)) n=$((16#$length))
            if [ "$s" -ge "$heap_start" ] && [ $((s + n)) -le $((heap_end - 32770)) ]; then top=$s gap=$n; fi
        done < <(tr -d '\r' <"$f")
        [ -n "$top" ] || { echo "$label $mode: no run in the free store (see $f)" >&2; exit 1; }
        bound="   " && [ $run = I ] && bound="<= "
        printf '  %-20s in use at the peak %s%5d bytes, never used %5d (blocks from the bottom up to %5d)\n' \
               "$label $mode" "$bound" $((heap_end - heap_start - gap)) "$gap" $((top - 2 - heap_start))
    done
done
