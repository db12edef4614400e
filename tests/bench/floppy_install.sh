#!/usr/bin/env bash
# A floppy install end to end on FreeDOS (QEMU), the same software from
# compressed floppies and from uncompressed ones: how many 1.44 MB disks
# each set takes and how long its install takes.
#
# Each set is made as a vendor would with this installer: disk 1 holds the
# package (PACK.EXE as the stub; `[Package] Compress=yes` and PACKZ.EXE,
# the stub that reads it, for the compressed set) with as many of the corpus files, in name order, as fit
# on the disk; the files left over are stored as they are on disks 2, 3,
# ..., and commands of the package need them (CmdDisk "Disk N",
# CmdNeedFiles), so that the installer asks for each disk in turn and
# copies them. The commands make C:\APP and copy every file there. The
# install runs from B: (A: boots FreeDOS) into C:\SETUP\, each disk is put
# into B: when the installer asks for it (floppy_install_bench.cpp), and
# afterwards C:\APP must hold every corpus file byte for byte.
#
# Time: the BIOS tick count (55 ms) just before and after the install,
# read inside DOS (bios_ticks.S), and the host's wall time of the session
# less that of the same session without the install (ticks are lost while
# DOS waits on a slow drive, so with RATE only the host's clock counts);
# each swap adds a fixed 3.2 s wait
# (FreeDOS notices a new disk only in a drive idle for about 2 s), which is
# also given subtracted. QEMU reads a floppy image at host speed, so the
# figure is the processor's and DOS's share; a real drive reads at most
# 9,216 bytes a revolution at 300 rpm (46,080 bytes a second), which gives
# a lower bound for the reading of the disks, printed beside it. With
# RATE=46080, QEMU's throttling holds drive B: to that many bytes a second
# (seeks and DOS's own pace not counted), and the time includes the reading.
# RUNS rounds, the sets in turn; medians.
#
# With MEMORY=1, also the smallest free conventional memory (paragraph by
# paragraph, with KEAT.COM leaving that much free) in which each set's
# install still ends with 0.
# Usage: tests/bench/floppy_install.sh [corpus-dir] [build-dir]
#   RUNS (default 3), MEMORY (0), RATE (0: drive B: at host speed)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${2:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
stubz=$build/dos/PACKZ.EXE
runs=${RUNS:-3}
[ -x "$pack" ] && [ -f "$stub" ] && [ -f "$stubz" ] && [ -f "$build/freedos/KEAT.COM" ] ||
    { echo "build $pack, $stub, $stubz and $build/freedos/KEAT.COM first" >&2; exit 1; }
cmake --build "$build" --target floppy_install_bench >/dev/null
bench=$build/tests/freedos/floppy_install_bench

work=$(mktemp -d /tmp/korm-floppy-XXXXXX)
trap 'rm -rf "$work"' EXIT
corpus=${1:-}
if [ -z "$corpus" ]; then
    corpus=$work/corpus
    "$root/tests/bench/corpus.sh" "$corpus" >/dev/null
fi
corpus=$(cd "$corpus" && pwd)
mapfile -t names < <(cd "$corpus" && find . -maxdepth 1 -type f -printf '%f\n' | LC_ALL=C sort)
${CXX:-g++} -m16 -c "$root/tests/bench/bios_ticks.S" -o "$work/ticks.o"
ld -m elf_i386 -Ttext=0x100 -e _start --oformat=binary -o "$work/KTICK.COM" "$work/ticks.o"

# A 1.44 MB floppy (mformat -f 1440): 2,847 clusters of 512 bytes, 224 root entries.
disk_bytes=$((2847 * 512))
on_disk() { echo $(((($1) + 511) / 512 * 512)); }
size_of() { stat -c %s "$corpus/$1"; }

# Makes the set $1 ("raw" or "deflate") in $work/$1/disk1, disk2, ...
make_set() {
    local set=$1 k=${#names[@]} dir=$work/$1
    while :; do
        rm -rf "$dir" && mkdir -p "$dir/src" "$dir/disk1"
        # The files left over, disk by disk.
        local -a disk_of=() group=()
        local d=1 used=$disk_bytes count=0 i
        for ((i = k; i < ${#names[@]}; i++)); do
            local s
            s=$(on_disk "$(size_of "${names[$i]}")")
            if [ $((used + s)) -gt "$disk_bytes" ] || [ "$count" -ge 224 ]; then
                d=$((d + 1)) used=0 count=0
                mkdir -p "$dir/disk$d"
            fi
            used=$((used + s)) count=$((count + 1))
            cp "$corpus/${names[$i]}" "$dir/disk$d/"
            disk_of[$i]=$d
        done
        # The pack script: the first k files, then the commands.
        {
            [ "$set" = deflate ] && printf '[Package]\r\nCompress=yes\r\n'
            printf '[files]\r\n'
            for ((i = 0; i < k; i++)); do printf 'File%d=%s\r\n' $((i + 1)) "${names[$i]}"; done
            local c=1
            printf '[Command%d]\r\nCmdLine=MD C:\\APP\r\n' $c
            for ((i = k; i < ${#names[@]}; i++)); do
                group+=("${names[$i]}")
                if [ "${#group[@]}" -eq 18 ] || [ $((i + 1)) -eq ${#names[@]} ] ||
                   [ "${disk_of[$((i + 1))]}" != "${disk_of[$i]}" ]; then
                    c=$((c + 1))
                    printf '[Command%d]\r\nCmdDisk=Disk %d\r\nCmdNeedFiles=%s\r\nCmdLine=ECHO Disk %d copied.\r\n' \
                           $c "${disk_of[$i]}" "$(IFS=,; echo "${group[*]}")" "${disk_of[$i]}"
                    group=()
                fi
            done
            printf '[Command%d]\r\nCmdLine=COPY C:\\SETUP\\*.* C:\\APP >NUL\r\n' $((c + 1))
        } >"$dir/src/SETUP.INI"
        for ((i = 0; i < k; i++)); do ln -s "$corpus/${names[$i]}" "$dir/src/${names[$i]}"; done
        if [ "$set" = deflate ]; then cp "$stubz" "$dir/src/pack.exe"; else cp "$stub" "$dir/src/pack.exe"; fi
        (cd "$dir/src" && "$pack" -PSETUP.INI >/dev/null)
        mv "$dir/src/KORMIDEX.EXE" "$dir/disk1/"
        local p excess
        p=$(on_disk "$(stat -c %s "$dir/disk1/KORMIDEX.EXE")")
        [ "$p" -gt "$disk_bytes" ] || break
        # Too big: leave out files from the end whose sizes add up to the excess.
        excess=$((p - disk_bytes))
        while [ "$excess" -gt 0 ] && [ "$k" -gt 1 ]; do
            k=$((k - 1)) excess=$((excess - $(size_of "${names[$k]}")))
        done
    done
    rm -rf "$dir/src"
    echo "$k"
}

# One install of the set $1, in its own C: folder; prints the seconds
# between the two tick counts, or fails when the install failed.
install_once() {
    local dir=$work/$1 c=$work/$1-c
    rm -rf "$c" && mkdir -p "$c"
    cp "$work/KTICK.COM" "$build/freedos/KEAT.COM" "$c/"
    local -a disks
    mapfile -t disks < <(find "$dir" -maxdepth 1 -name 'disk*' | sort -V)
    local out
    out=$("$bench" ${2:+--free "$2"} --rate "${RATE:-0}" "$c" "${disks[@]}") || { echo "FreeDOS did not finish" >&2; return 1; }
    [ "${out%%$'\n'*}" = "errorlevel 0" ] || { echo "$1: $out" >&2; return 1; }
    for name in "${names[@]}"; do
        cmp -s "$corpus/$name" "$c/APP/$name" || { echo "$1: C:\\APP\\$name differs or is missing" >&2; return 1; }
    done
    mapfile -t ticks < <(tr -d '\r' <"$c/TICKS.TXT")
    awk -v a="$((16#${ticks[0]}))" -v b="$((16#${ticks[1]}))" -v w="${out##*seconds }" 'BEGIN {
        if (b < a) b += 1573040   # past midnight
        printf "%.2f/%s\n", (b - a) / 18.2065, w }'
}

# The host's wall time of the same session without the install (boot,
# disk images, power-off), with the disk 1 of the set $1 in B:.
session_once() {
    local c=$work/$1-c
    rm -rf "$c" && mkdir -p "$c"
    cp "$work/KTICK.COM" "$c/"
    local out
    out=$("$bench" --rate "${RATE:-0}" --no-install "$c" "$work/$1/disk1") || { echo "FreeDOS did not finish" >&2; return 1; }
    echo "${out##*seconds }"
}

# Smallest --free (paragraphs) in which the install of the set $1 ends with 0.
smallest_free() {
    local lo=4096 hi=16384 mid
    while [ $((hi - lo)) -gt 1 ]; do
        mid=$(((lo + hi) / 2))
        if install_once "$1" "$mid" >/dev/null 2>&1; then hi=$mid; else lo=$mid; fi
    done
    echo "$hi"
}

sets=(raw deflate)
declare -A kept times walls
for set in "${sets[@]}"; do kept[$set]=$(make_set "$set"); done
bare=
for _ in $(seq "$runs"); do
    for set in "${sets[@]}"; do
        t=$(install_once "$set")
        times[$set]+="${t%/*} " walls[$set]+="${t#*/} "
    done
    bare+="$(session_once raw) "
done
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
spread() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%s..%s", lo, hi }'; }

total=0
for name in "${names[@]}"; do total=$((total + $(size_of "$name"))); done
rate="drive B: at host speed"
[ "${RATE:-0}" = 0 ] || rate="drive B: at most $RATE bytes/s"
echo "FreeDOS (QEMU), ${#names[@]} files of $total bytes installed from 1.44 MB floppies in B: ($rate); medians of $runs rounds:"
for set in "${sets[@]}"; do
    mapfile -t disks < <(find "$work/$set" -maxdepth 1 -name 'disk*' | sort -V)
    package=$(stat -c %s "$work/$set/disk1/KORMIDEX.EXE")
    read_bytes=$(find "${disks[@]}" -type f -printf '%s\n' | awk '{ n += $1 } END { print n }')
    label=uncompressed
    [ "$set" = deflate ] && label=compressed
    awk -v l="$label" -v n="${#disks[@]}" -v p="$package" -v k="${kept[$set]}" -v t="$(median "${times[$set]}")" \
        -v r="$read_bytes" -v sp="$(spread "${times[$set]}")" -v w="$(median "${walls[$set]}")" \
        -v b="$(median "$bare")" 'BEGIN {
        printf "  %-12s %d disk(s): package %d bytes with %d files on disk 1, %d bytes on all disks\n", l, n, p, k, r
        printf "               install %.2f s (runs %s s; %.2f s less the swap waits); a real drive reads the disks in at least %.0f s\n",
               t, sp, t - 3.2 * (n - 1), r / 46080
        printf "               host clock: session %.1f s less %.1f s without the install = %.1f s (%.1f s less the swap waits)\n",
               w, b, w - b, w - b - 3.2 * (n - 1) }'
done
if [ "${MEMORY:-0}" = 1 ]; then
    for set in "${sets[@]}"; do
        p=$(smallest_free "$set")
        echo "  smallest free memory for the $set install: $p paragraphs ($((p * 16)) bytes)"
    done
fi
