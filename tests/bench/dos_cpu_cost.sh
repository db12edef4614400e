#!/usr/bin/env bash
# What the DOS program's data path costs the emulated processor, in
# instructions per byte: DOSBox at `cycles=fixed C` (normal core) runs C
# instructions per millisecond, so a session's wall time x C counts them.
# Each figure is the growth of a session from a 1-byte file to one of
# KIB KiB, less the growth of a guest copier (GCOPY.COM, guest_copy.S: the
# same file copied 32 KiB at a time by DOS calls, which DOSBox performs on
# the host), divided by the bytes: the start-up, DOSBox's own start and the
# file I/O cancel out. Measured:
#   - an install of an uncompressed package, with its checksum trailer
#     (extraction and CRC-32) and without it (extraction only): the
#     difference is the CRC;
#   - an install of a package packed with `[Package] Compress=yes`
#     (inflate and CRC-32, per output byte);
#   - PACK.EXE packing the file inside DOS (uncompressed: the DOS build
#     does not compress).
# The file is the corpus (tests/bench/corpus.sh) end to end, repeated or cut
# to KIB KiB, or the file DATA. The sessions run in turn, RUNS rounds, and
# each figure is the median. Printed, not asserted.
# Usage: tests/bench/dos_cpu_cost.sh [build-dir]
#   CYCLES (default 10000), RUNS (5), KIB (2048), DATA (a file instead of the corpus)
set -euo pipefail

cycles=${CYCLES:-10000}
runs=${RUNS:-5}
kib=${KIB:-2048}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh"
echo "core=normal" >>"$work/dosbox.conf"

# The guest copier.
${CXX:-g++} -m16 -c "$root/tests/bench/guest_copy.S" -o "$work/gcopy.o"
ld -m elf_i386 -Ttext=0x100 -e _start --oformat=binary -o "$work/GCOPY.COM" "$work/gcopy.o"

# The data: KIB KiB of the corpus (or of DATA), and a 1-byte file.
if [ -n "${DATA:-}" ]; then
    source=$work/data.all
    cp "$DATA" "$source"
else
    "$root/tests/bench/corpus.sh" "$work/corpus" >/dev/null
    source=$work/corpus.all
    (cd "$work/corpus" && LC_ALL=C ls | while read -r f; do cat "$f"; done) >"$source"
fi
bytes=$((kib * 1024))
while [ "$(stat -c %s "$source")" -lt "$bytes" ]; do cat "$source" "$source" >"$work/twice" && mv "$work/twice" "$source"; done
mkdir -p "$work/data"
head -c "$bytes" "$source" >"$work/data/big"
printf 'x' >"$work/data/one"

# Packs DATA.BIN of size $2 ("big" or "one") into the folder $1; $3 is "yes"
# for Compress=yes, with PACKZ.EXE as the stub (PACK.EXE reads no compressed package).
make_package() {
    mkdir -p "$1" "$work/src"
    cp "$work/data/$2" "$work/src/DATA.BIN"
    if [ "$3" = yes ]; then cp "$build/dos/PACKZ.EXE" "$work/src/pack.exe"; else cp "$stub" "$work/src/pack.exe"; fi
    { [ "$3" = yes ] && printf '[Package]\r\nCompress=yes\r\n'; printf '[files]\r\nFile1=DATA.BIN\r\n'; } >"$work/src/SETUP.INI"
    (cd "$work/src" && "$pack" -PSETUP.INI >/dev/null)
    mv "$work/src/KORMIDEX.EXE" "$1/"
    printf '@ECHO OFF\r\nKORMIDEX -UC:\\OUT\\\r\nIF ERRORLEVEL 1 ECHO failed>>FAILED.TXT\r\n' >"$1/RUN.BAT"
}

cases=()
for size in one big; do
    d=$work/copy-$size && mkdir -p "$d" && cases+=("$d")
    cp "$work/data/$size" "$d/DATA.BIN" && cp "$work/GCOPY.COM" "$d/"
    printf '@ECHO OFF\r\nGCOPY\r\nIF ERRORLEVEL 1 ECHO failed>>FAILED.TXT\r\n' >"$d/RUN.BAT"
    make_package "$work/raw-$size" "$size" no && cases+=("$work/raw-$size")
    make_package "$work/deflate-$size" "$size" yes && cases+=("$work/deflate-$size")
    d=$work/pack-$size && mkdir -p "$d" && cases+=("$d")
    cp "$work/data/$size" "$d/DATA.BIN" && cp "$stub" "$d/PACK.EXE"
    printf '[files]\r\nFile1=DATA.BIN\r\n' >"$d/SETUP.INI"
    printf '@ECHO OFF\r\nPACK -PSETUP.INI\r\nIF ERRORLEVEL 1 ECHO failed>>FAILED.TXT\r\n' >"$d/RUN.BAT"
done
# The uncompressed package without its trailer (22 + 4 bytes for one file): no CRC.
mkdir -p "$work/nocrc-big" && cases+=("$work/nocrc-big")
size=$(stat -c %s "$work/raw-big/KORMIDEX.EXE")
head -c $((size - 26)) "$work/raw-big/KORMIDEX.EXE" >"$work/nocrc-big/KORMIDEX.EXE"
cp "$work/raw-big/RUN.BAT" "$work/nocrc-big/"
stored=$(($(stat -c %s "$work/deflate-big/KORMIDEX.EXE") - $(stat -c %s "$work/deflate-one/KORMIDEX.EXE")))

# One timed session of RUN.BAT in the folder $1, in ns, after emptying its
# OUT folder and the package it writes; "failed" when a program failed.
# (DOSBox creates FAILED.TXT even when the IF is false: it is empty then.)
once() {
    rm -rf "$1/OUT" "$1/FAILED.TXT" && mkdir -p "$1/OUT"
    [ ! -e "$1/PACK.EXE" ] || rm -f "$1/KORMIDEX.EXE"
    local t0 t1
    t0=$(date +%s%N)
    HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 600 \
        dosbox -conf "$work/dosbox.conf" -c "mount c \"$1\"" -c "c:" -c "CALL RUN.BAT" -c "exit" \
        >/dev/null 2>&1 </dev/null
    t1=$(date +%s%N)
    if [ -s "$1/FAILED.TXT" ]; then echo failed; else echo $((t1 - t0)); fi
}

declare -A times
for _ in $(seq "$runs"); do
    for d in "${cases[@]}"; do
        t=$(once "$d")
        [ "$t" != failed ] || { echo "the session in $(basename "$d") failed inside DOS" >&2; exit 1; }
        times[$(basename "$d")]+="$t "
    done
done
median() { tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

cmp -s "$work/pack-big/KORMIDEX.EXE" "$work/raw-big/KORMIDEX.EXE" ||
    { echo "the package packed inside DOS differs from the host's" >&2; exit 1; }
args=()
for name in copy-one copy-big raw-one raw-big nocrc-big deflate-one deflate-big pack-one pack-big; do
    args+=(-v "${name//-/_}=$(median "$name")")
done
awk "${args[@]}" -v c="$cycles" -v n="$bytes" -v s="$stored" -v r="$runs" 'BEGIN {
    per = c / 1e6 / n                          # instructions per byte for each ns
    copy = copy_big - copy_one
    printf "DOSBox cycles=fixed %d (normal core), %d KiB, medians of %d rounds:\n", c, n / 1024, r
    printf "  guest copier           %6.0f ms for the file (%.1f instructions/byte of DOS calls)\n", copy / 1e6, copy * per
    printf "  install, uncompressed  %6.0f ms  %5.1f instructions/byte beyond the copier (extraction + CRC-32)\n",
           (raw_big - raw_one) / 1e6, (raw_big - raw_one - copy) * per
    printf "    of which the CRC-32  %6.0f ms  %5.1f instructions/byte (with the trailer less without it)\n",
           (raw_big - nocrc_big) / 1e6, (raw_big - nocrc_big) * per
    printf "  install, compressed    %6.0f ms  %5.1f instructions/output byte beyond the copier (inflate + CRC-32; stored %d bytes, %.3f)\n",
           (deflate_big - deflate_one) / 1e6, (deflate_big - deflate_one - copy) * per, s, s / n
    printf "  pack inside DOS        %6.0f ms  %5.1f instructions/byte beyond the copier (uncompressed; same bytes as the host)\n",
           (pack_big - pack_one) / 1e6, (pack_big - pack_one - copy) * per
}'
