#!/usr/bin/env bash
# Compares the host build's extraction of many files with cp of the same
# files. Not a test: it prints figures and always succeeds unless a step
# fails. Usage: extract_vs_cp.sh [pack-binary] [file-count] [KiB-per-file] [runs]
#
# The extraction time is measured from the program's start to its first
# interpreter line (the "cls" that follows extraction); COMSPEC is a small
# script that notes the time of that call. cp copies the same files from
# the same disk into an empty directory. Each figure is the best of the runs.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
pack=$(realpath "${1:-$root/build/pack}")
count=${2:-1000}
kib=${3:-200}
runs=${4:-3}

work=$(mktemp -d /tmp/korm-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/src" "$work/inst"

# Source files and a pack script listing them.
{
    echo "[files]"
    for ((i = 1; i <= count; i++)); do
        name=$(printf 'F%05d.DAT' "$i")
        head -c $((kib * 1024)) /dev/urandom >"$work/src/$name"
        echo "File$i=$name"
    done
} >"$work/src/SETUP.INI"
head -c 512 /dev/zero >"$work/src/pack.exe"
(cd "$work/src" && "$pack" -PSETUP.INI)
mv "$work/src/KORMIDEX.EXE" "$work/inst/"
rm "$work/src/SETUP.INI" "$work/src/pack.exe"

cat >"$work/stamp.sh" <<EOF
#!/bin/sh
[ -e "$work/first" ] || date +%s%N >"$work/first"
exit 0
EOF
chmod +x "$work/stamp.sh"

now() { date +%s%N; }
best_extract=
best_cp=
for ((r = 1; r <= runs; r++)); do
    sync
    rm -f "$work/first"
    start=$(now)
    (cd "$work/inst" && COMSPEC="$work/stamp.sh" "$pack")
    t=$(($(cat "$work/first") - start))
    [ -z "$best_extract" ] || [ "$t" -lt "$best_extract" ] && best_extract=$t

    rm -rf "$work/copy"
    mkdir "$work/copy"
    sync
    start=$(now)
    cp "$work/src/"* "$work/copy/"
    t=$(($(now) - start))
    [ -z "$best_cp" ] || [ "$t" -lt "$best_cp" ] && best_cp=$t
done

ms() { echo "$(($1 / 1000000))"; }
echo "files: $count of $kib KiB, best of $runs runs"
echo "extraction: $(ms "$best_extract") ms"
echo "cp:         $(ms "$best_cp") ms"
awk -v a="$best_extract" -v b="$best_cp" 'BEGIN { printf "ratio:      %.2f x cp\n", a / b }'
