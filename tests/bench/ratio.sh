#!/usr/bin/env bash
# Package sizes against a zip archive of the same files: every file of a
# corpus folder packed by the host build with PACK.EXE as the stub, once
# with `[Package] Compress=yes` and once without, and `zip -9` (Debian
# `zip`) of the same files. Printed, not asserted.
# Usage: tests/bench/ratio.sh [corpus-dir] [build-dir]
#   corpus-dir: files with DOS 8.3 names (default: a fresh tests/bench/corpus.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${2:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
[ -x "$pack" ] && [ -f "$stub" ] || { echo "build $pack and $stub first" >&2; exit 1; }
command -v zip >/dev/null || { echo "zip is needed (Debian zip)" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-ratio-XXXXXX)
trap 'rm -rf "$work"' EXIT
corpus=${1:-}
if [ -z "$corpus" ]; then
    corpus=$work/corpus
    "$root/tests/bench/corpus.sh" "$corpus" >/dev/null
fi
corpus=$(cd "$corpus" && pwd)
mapfile -t names < <(cd "$corpus" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
[ "${#names[@]}" -gt 0 ] || { echo "no files in $corpus" >&2; exit 1; }
bytes=0
for name in "${names[@]}"; do bytes=$((bytes + $(stat -c %s "$corpus/$name"))); done

# Packs every corpus file into $1/KORMIDEX.EXE; $2 is "yes" for Compress=yes.
make_package() {
    local dir=$1 i=0
    mkdir -p "$dir"
    for name in "${names[@]}"; do ln -s "$corpus/$name" "$dir/$name"; done
    cp "$stub" "$dir/pack.exe"
    {
        [ "$2" = yes ] && printf '[Package]\r\nCompress=yes\r\n'
        printf '[files]\r\n'
        for name in "${names[@]}"; do i=$((i + 1)); printf 'File%d=%s\r\n' "$i" "$name"; done
    } >"$dir/SETUP.INI"
    (cd "$dir" && "$pack" -PSETUP.INI >/dev/null)
}

t0=$(date +%s%N)
make_package "$work/plain" no
t1=$(date +%s%N)
make_package "$work/packed" yes
t2=$(date +%s%N)
(cd "$corpus" && zip -q -9 -X "$work/corpus.zip" "${names[@]}")
t3=$(date +%s%N)

s_stub=$(stat -c %s "$stub")
s_plain=$(stat -c %s "$work/plain/KORMIDEX.EXE")
s_packed=$(stat -c %s "$work/packed/KORMIDEX.EXE")
s_zip=$(stat -c %s "$work/corpus.zip")
awk -v n="${#names[@]}" -v b="$bytes" -v st="$s_stub" -v p="$s_plain" -v c="$s_packed" -v z="$s_zip" \
    -v tp="$((t1 - t0))" -v tc="$((t2 - t1))" -v tz="$((t3 - t2))" 'BEGIN {
    printf "corpus: %d files, %d bytes; stub PACK.EXE %d bytes\n", n, b, st
    printf "  zip -9                 %9d bytes  %.3f of the corpus  (%.1f s)\n", z, z / b, tz / 1e9
    printf "  package, Compress=yes  %9d bytes  %.3f of the corpus  %.3fx zip  (%.1f s to pack)\n",
           c, c / b, c / z, tc / 1e9
    printf "    without the stub     %9d bytes  %.3fx zip\n", c - st, (c - st) / z
    printf "  package, uncompressed  %9d bytes  %.3f of the corpus  %.3fx zip  (%.1f s to pack)\n",
           p, p / b, p / z, tp / 1e9
}'
