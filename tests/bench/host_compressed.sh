#!/usr/bin/env bash
# Host extraction of a compressed package against gzip: MIB MiB of the
# corpus (tests/bench/corpus.sh) end to end, repeated, in files of FILE_MIB
# MiB, packed with `[Package] Compress=yes` and PACKZ.EXE as the stub, and
# installed by build/pack (every file inflated and checked against its
# CRC-32, then removed at the end, as no command runs), against
# `gzip -dc` of the same bytes (gzip -9, one stream) into a file that is
# then removed. Also timed: the test mode (-T) of the compressed package,
# and the uncompressed package's install against cat of the same files.
# The runs go in turn, RUNS rounds, with everything in the page cache;
# each figure is the median, each ratio the median of the rounds' ratios.
# Printed, not asserted.
# Usage: tests/bench/host_compressed.sh [build-dir]
#   MIB (default 200), FILE_MIB (default 20; files over 4 MiB are deflated
#   by zlib, smaller ones by zopfli, which takes 1 to 16 s per MiB), RUNS (7)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
stubz=$build/dos/PACKZ.EXE
mib=${MIB:-200}
file_mib=${FILE_MIB:-20}
runs=${RUNS:-7}
[ -x "$pack" ] && [ -f "$stub" ] && [ -f "$stubz" ] || { echo "build $pack, $stub and $stubz first" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-hostz-XXXXXX)
trap 'rm -rf "$work"' EXIT

"$root/tests/bench/corpus.sh" "$work/corpus" >/dev/null
(cd "$work/corpus" && LC_ALL=C ls | while read -r f; do cat "$f"; done) >"$work/one"
mkdir -p "$work/files"
while [ "$(stat -c %s "$work/one")" -lt $((mib << 20)) ]; do cat "$work/one" "$work/one" >"$work/two" && mv "$work/two" "$work/one"; done
head -c $((mib << 20)) "$work/one" | split -a 3 -d -b $((file_mib << 20)) --additional-suffix=.DAT - "$work/files/F"
rm "$work/one"
mapfile -t names < <(cd "$work/files" && LC_ALL=C ls)
cat "${names[@]/#/$work/files/}" | gzip -9 >"$work/all.gz"

# Packs the files into the folder $1; $2 is "yes" for Compress=yes (with
# PACKZ.EXE as the stub: PACK.EXE reads no compressed package).
make_package() {
    local i=0
    mkdir -p "$1"
    for name in "${names[@]}"; do ln -s "$work/files/$name" "$1/$name"; done
    if [ "$2" = yes ]; then cp "$stubz" "$1/pack.exe"; else cp "$stub" "$1/pack.exe"; fi
    {
        [ "$2" = yes ] && printf '[Package]\r\nCompress=yes\r\n'
        printf '[files]\r\n'
        for name in "${names[@]}"; do i=$((i + 1)); printf 'File%d=%s\r\n' "$i" "$name"; done
    } >"$1/SETUP.INI"
    (cd "$1" && "$pack" -PSETUP.INI >/dev/null)
    rm -f "$1/SETUP.INI" "$1/pack.exe" "${names[@]/#/$1/}"
}
t0=$(date +%s%N)
make_package "$work/deflate" yes
t1=$(date +%s%N)
make_package "$work/raw" no

# The commands timed, by name.
install_deflate() { (cd "$work/deflate" && COMSPEC=/bin/true "$pack" -U"$work/out/" </dev/null >/dev/null); }
test_deflate() { (cd "$work/deflate" && "$pack" -T </dev/null >/dev/null); }
gunzip_file() { gzip -dc "$work/all.gz" >"$work/out/ALL.DAT"; rm -f "$work/out/ALL.DAT"; }
install_raw() { (cd "$work/raw" && COMSPEC=/bin/true "$pack" -U"$work/out/" </dev/null >/dev/null); }
cat_files() { cat "${names[@]/#/$work/files/}" >"$work/out/ALL.DAT"; rm -f "$work/out/ALL.DAT"; }
order=(install_deflate gunzip_file test_deflate install_raw cat_files)

mkdir -p "$work/out"
for f in "${order[@]}"; do "$f"; done  # page cache
install_deflate && [ -z "$(ls -A "$work/out")" ] || { echo "the compressed install failed" >&2; exit 1; }
declare -A times
for _ in $(seq "$runs"); do
    for f in "${order[@]}"; do
        s=$(date +%s%N)
        "$f"
        times[$f]+="$(($(date +%s%N) - s)) "
    done
done

# Median of the numbers in $1.
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
# Median of the round-by-round ratios of the times of $1 and $2.
ratio() {
    local -a a b
    read -r -a a <<<"${times[$1]}"
    read -r -a b <<<"${times[$2]}"
    awk -v r="$(median "$(for i in "${!a[@]}"; do awk -v x="${a[$i]}" -v y="${b[$i]}" 'BEGIN { printf "%.4f ", x / y }'; done)")" \
        'BEGIN { printf "%.2f", r }'
}
sec() { awk -v ns="$(median "${times[$1]}")" 'BEGIN { printf "%.3f s", ns / 1e9 }'; }

s_deflate=$(stat -c %s "$work/deflate/KORMIDEX.EXE")
s_gz=$(stat -c %s "$work/all.gz")
echo "$mib MiB in ${#names[@]} files of the corpus repeated; medians of $runs rounds, in turn:"
awk -v d="$s_deflate" -v g="$s_gz" -v m="$mib" -v t="$((t1 - t0))" 'BEGIN {
    printf "  compressed package %d bytes (%.3f; packed in %.1f s), gzip -9 %d bytes (%.3f)\n",
           d, d / (m * 1048576), t / 1e9, g, g / (m * 1048576) }'
echo "  install, compressed   $(sec install_deflate) = $(ratio install_deflate gunzip_file)x gzip -dc to a file ($(sec gunzip_file))"
echo "  test mode (-T)        $(sec test_deflate) = $(ratio test_deflate gunzip_file)x gzip -dc"
echo "  install, uncompressed $(sec install_raw) = $(ratio install_raw cat_files)x cat to a file ($(sec cat_files))"
