#!/usr/bin/env bash
# The high-water mark of the DOS program's free store during an
# extraction, measured in DOSBox: KMARK.COM (memory_mark.S) fills the free
# conventional memory with A5h, the installer runs where KMARK ran (test
# mode -T, then a whole install into C:\OUT\), and KMARK, loaded there
# again, lists the runs of A5h that are left. Placed by the program's map
# (PACK.IMG.map: code size, end of .bss, the heap's start and end), the run
# that ends at the transfer buffer (the top block, 32,770 bytes with its
# header) starts behind the highest byte written below it: with -T, the end
# of the highest block the tables, the checksums and the inflater's tables
# took at their peak (blocks are taken first fit from the bottom, and the
# inflater's input buffer, the last part of its block, is always written).
# During an install each command is lent the memory from 1 KiB above the
# blocks held then, and the interpreter writes there too: the figure is
# the higher of the two (for a compressed package the inflater's block,
# freed before the commands, is the higher). Runs lower down are parts of
# blocks that were taken but not written, and the unused stack.
# For the corpus (tests/bench/corpus.sh, or the files of a folder)
# packed uncompressed and with `[Package] Compress=yes`. Printed, not asserted.
# Usage: tests/bench/dos_heap_mark.sh [corpus-dir] [build-dir]
set -euo pipefail

cycles=0
runs=1
corpus_arg=${1:-}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh" "${2:-}"
sed -i "s/^cycles=.*/cycles=max/" "$work/dosbox.conf"
map=$build/dos/PACK.IMG.map
[ -f "$map" ] || { echo "no $map" >&2; exit 1; }
sym() { echo $(($(awk -v s="$1" '$2 == s { print $1; exit }' "$map"))); }
code=$(sym __code_bytes) bss_end=$(sym __bss_end) heap_start=$(sym __heap_start) heap_end=$(sym __heap_end)

${CXX:-g++} -m16 -c "$root/tests/bench/memory_mark.S" -o "$work/mark.o"
ld -m elf_i386 -Ttext=0x100 -e _start --oformat=binary -o "$work/KMARK.COM" "$work/mark.o"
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
cp "$work/KMARK.COM" "$work/c/"
{
    printf '@ECHO OFF\r\n'
    for set in RAW DEFLATE; do
        printf 'CD \\%s\r\nC:\\KMARK F\r\nKORMIDEX -T >NUL\r\nC:\\KMARK S >C:\\%s.T\r\n' $set $set
        printf 'C:\\KMARK F\r\nKORMIDEX -UC:\\OUT\\ >NUL\r\nC:\\KMARK S >C:\\%s.I\r\nCD \\\r\n' $set
    done
} >"$work/c/RUN.BAT"
session "$work/c" >/dev/null
[ -z "${KORM_KEEP:-}" ] || cp -r "$work/c" "$KORM_KEEP"

# KMARK keeps 1 KiB and the block starts a paragraph (its header) above
# that; the installer's data segment starts 256 bytes (the PSP) plus its
# code above the same place. Offsets below are from KMARK's block.
base=$((0x100 + code - 0x410))
echo "free store of PACK.EXE (map): $heap_start..$heap_end of its data segment, $((heap_end - heap_start)) bytes;" \
     "${#names[@]} files, $(du -cbL "${names[@]/#/$corpus/}" | tail -n1 | cut -f1) bytes"
for set in RAW DEFLATE; do
    for run in T I; do
        f=$work/c/$set.$run
        [ -s "$f" ] || { echo "no result in $f: the session failed" >&2; exit 1; }
        label="uncompressed" && [ $set = DEFLATE ] && label="compressed"
        mode="-T" && [ $run = I ] && mode="install"
        top= stack=
        while read -r start length; do
            s=$((16#$start - base)) n=$((16#$length))
            [ "$s" -ne "$bss_end" ] || stack=$n
            [ $((s + n)) -ne $((heap_end - 32770)) ] || top=$s
        done < <(tr -d '\r' <"$f")
        [ -n "$stack" ] && [ -n "$top" ] || { echo "$label $mode: the installer was not loaded where KMARK was" >&2; exit 1; }
        printf '  %-20s below the transfer buffer up to %5d bytes (+ 32770 = %5d at the peak), never used %5d\n' \
               "$label $mode" $((top - 2 - heap_start)) $((top - 2 - heap_start + 32770)) $((heap_end - 32770 - top))
    done
done
