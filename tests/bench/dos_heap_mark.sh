#!/usr/bin/env bash
# The high-water mark of the DOS program's free store during an
# extraction, measured in DOSBox: KHOOK.COM (heap_fill.S) stays resident
# and fills the next program's free store with A5h at its start-up (its
# first memory resize, after the image is expanded and before the store is
# used); the installer runs (test mode -T, or a whole install into
# C:\OUT\), and KMARK.COM (memory_mark.S), loaded where the installer was,
# lists the runs of A5h that are left. Placed by the program's map
# (PACKZ.IMG.map: code size, the free store's start and end), the highest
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
# parts of blocks that were taken but not written.
# For the corpus (tests/bench/corpus.sh, or the files of a folder)
# packed uncompressed and with `[Package] Compress=yes`, both with PACKZ.EXE
# as the stub (PACK.EXE reads no compressed package), so that the two differ
# by the inflater's block only. Printed, not asserted.
# Usage: tests/bench/dos_heap_mark.sh [corpus-dir] [build-dir]
set -euo pipefail

cycles=0
runs=1
corpus_arg=${1:-}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh" "${2:-}"
sed -i "s/^cycles=.*/cycles=max/" "$work/dosbox.conf"
stub=$build/dos/PACKZ.EXE
map=$build/dos/PACKZ.IMG.map
[ -f "$map" ] || { echo "no $map" >&2; exit 1; }
sym() { echo $(($(awk -v s="$1" '$2 == s { print $1; exit }' "$map"))); }
code=$(sym __code_bytes) heap_start=$(sym __heap_start) heap_end=$(sym __heap_end)

for tool in memory_mark:KMARK heap_fill:KHOOK; do
    ${CXX:-g++} -m16 -c "$root/tests/bench/${tool%:*}.S" -o "$work/${tool#*:}.o"
    ld -m elf_i386 -Ttext=0x100 -e _start --oformat=binary -o "$work/${tool#*:}.COM" "$work/${tool#*:}.o"
done
# The free store's start, little-endian, at offset 3 of KHOOK.COM.
printf "\\x$(printf %02x $((heap_start & 255)))\\x$(printf %02x $((heap_start >> 8)))" |
    dd of="$work/KHOOK.COM" bs=1 seek=3 conv=notrunc status=none
corpus=$corpus_arg
if [ -z "$corpus" ]; then
    corpus=$work/corpus
    "$root/tests/bench/corpus.sh" "$corpus" >/dev/null
fi
corpus=$(cd "$corpus" && pwd)
mapfile -t names < <(cd "$corpus" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)

mkdir -p "$work/c/RAW" "$work/c/DEFLATE" "$work/src"
for name in "${names[@]}"; do ln -s "$corpus/$name" "$work/src/$name"; done
cp "$stub" "$work/src/pack.exe"
{ printf '[files]\r\n'; i=0; for name in "${names[@]}"; do i=$((i + 1)); printf 'File%d=%s\r\n' $i "$name"; done; } \
    >"$work/src/PLAIN.INI"
{ printf '[Package]\r\nCompress=yes\r\n'; cat "$work/src/PLAIN.INI"; } >"$work/src/PACKED.INI"
(cd "$work/src" && "$pack" -PPLAIN.INI >/dev/null && mv KORMIDEX.EXE "$work/c/RAW/" &&
    "$pack" -PPACKED.INI >/dev/null && mv KORMIDEX.EXE "$work/c/DEFLATE/")
cp "$work/KMARK.COM" "$work/KHOOK.COM" "$work/c/"
{
    printf '@ECHO OFF\r\n'
    for set in RAW DEFLATE; do
        printf 'CD \\%s\r\nC:\\KHOOK\r\nKORMIDEX -T >NUL\r\nC:\\KMARK >C:\\%s.T\r\n' $set $set
        printf 'C:\\KHOOK\r\nKORMIDEX -UC:\\OUT\\ >NUL\r\nC:\\KMARK >C:\\%s.I\r\nCD \\\r\n' $set
    done
} >"$work/c/RUN.BAT"
session "$work/c" >/dev/null
[ -z "${KORM_KEEP:-}" ] || cp -r "$work/c" "$KORM_KEEP"

# KMARK keeps 1 KiB and its block starts a paragraph (its header) above
# that; the installer's data segment starts 256 bytes (the PSP) plus its
# code above the same place. Offsets below are from KMARK's block.
base=$((0x100 + code - 0x410))
echo "free store of PACKZ.EXE (map): $heap_start..$heap_end of its data segment, $((heap_end - heap_start)) bytes;" \
     "${#names[@]} files, $(du -cbL "${names[@]/#/$corpus/}" | tail -n1 | cut -f1) bytes"
for set in RAW DEFLATE; do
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
        printf '  %-20s in use at the peak %5d bytes, never used %5d (blocks from the bottom up to %5d)\n' \
               "$label $mode" $((heap_end - heap_start - gap)) "$gap" $((top - 2 - heap_start))
    done
done
