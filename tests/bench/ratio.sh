#!/usr/bin/env bash
# Package sizes against a zip archive of the same files: every file of a
# corpus folder packed by the host build, once with `[Package] Compress=yes`
# and PACKZ.EXE as the stub (the DOS program that reads compressed
# packages), once without it and PACK.EXE as the stub, and `zip -9` (Debian
# `zip`) of the same files. A table gives each file's size, its size in the
# zip archive (`zipinfo -l`) and in the compressed package (`pack -L`).
# Printed, not asserted.
# Usage: tests/bench/ratio.sh [corpus-dir] [build-dir]
#   corpus-dir: files with DOS 8.3 names (default: a fresh tests/bench/corpus.sh)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${2:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
stubz=$build/dos/PACKZ.EXE
[ -x "$pack" ] && [ -f "$stub" ] && [ -f "$stubz" ] || { echo "build $pack, $stub and $stubz first" >&2; exit 1; }
command -v zip >/dev/null && command -v zipinfo >/dev/null || { echo "zip and zipinfo are needed (Debian zip, unzip)" >&2; exit 1; }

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
    if [ "$2" = yes ]; then cp "$stubz" "$dir/pack.exe"; else cp "$stub" "$dir/pack.exe"; fi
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
s_stubz=$(stat -c %s "$stubz")
s_plain=$(stat -c %s "$work/plain/KORMIDEX.EXE")
s_packed=$(stat -c %s "$work/packed/KORMIDEX.EXE")
s_zip=$(stat -c %s "$work/corpus.zip")

# NAME SIZE ZIP OURS, one line a file: zipinfo's size and compressed size,
# and what -L says each file is held in.
zipinfo -l "$work/corpus.zip" | awk 'NF >= 10 && $1 ~ /^-/ { print $NF, $4, $6 }' | LC_ALL=C sort >"$work/zip.txt"
(cd "$work/packed" && "$pack" -L </dev/null) |
    sed -n 's/^file "\(.*\)" \([0-9]*\) bytes, [a-z]* \(to\|in\) \([0-9]*\) bytes$/\1 \4/p' |
    LC_ALL=C sort >"$work/ours.txt"
join "$work/zip.txt" "$work/ours.txt" >"$work/table.txt"
[ "$(wc -l <"$work/table.txt")" -eq "${#names[@]}" ] || { echo "zipinfo or -L did not list every file" >&2; exit 1; }

awk -v n="${#names[@]}" -v b="$bytes" -v st="$s_stub" -v stz="$s_stubz" -v p="$s_plain" -v c="$s_packed" \
    -v z="$s_zip" -v tp="$((t1 - t0))" -v tc="$((t2 - t1))" -v tz="$((t3 - t2))" '
BEGIN { printf "  %-12s %9s %9s %9s  %6s  %7s\n", "file", "original", "zip -9", "ours", "ratio", "diff" }
{
    printf "  %-12s %9d %9d %9d  %6.3f  %+7d\n", $1, $2, $3, $4, $3 ? $4 / $3 : 1, $4 - $3
    so += $2; sz += $3; sc += $4
}
END {
    printf "  %-12s %9d %9d %9d  %6.3f  %+7d\n", "all files", so, sz, sc, sc / sz, sc - sz
    printf "corpus: %d files, %d bytes; stubs PACKZ.EXE %d bytes, PACK.EXE %d bytes\n", n, b, stz, st
    printf "  zip -9                 %9d bytes  %.3f of the corpus  (%.1f s; %d bytes besides the streams)\n",
           z, z / b, tz / 1e9, z - sz
    printf "  package, Compress=yes  %9d bytes  %.3f of the corpus  %.3fx zip  (%.1f s to pack, %.1f s per MiB)\n",
           c, c / b, c / z, tc / 1e9, tc / 1e9 / (b / 1048576)
    printf "    0.97x zip would be   %9d bytes  (%+d bytes from here)\n", int(0.97 * z), int(0.97 * z) - c
    printf "    without the stub     %9d bytes  %.3fx zip  (%d bytes besides the stub and the streams)\n",
           c - stz, (c - stz) / z, c - stz - sc
    printf "  package, uncompressed  %9d bytes  %.3f of the corpus  %.3fx zip  (%.1f s to pack)\n",
           p, p / b, p / z, tp / 1e9
}' "$work/table.txt"
