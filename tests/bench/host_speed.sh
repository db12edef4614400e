#!/usr/bin/env bash
# Host speed figures, printed, not asserted (timings vary with the machine):
#  1. installing one 200 MiB file (verified against its CRC) against
#     `dd bs=32k` and `cat` copying the same bytes, for a 21-byte stub, a
#     4,036-byte one (payload 16 bytes short of a page boundary, so that the
#     page-aligned buffer is 16 bytes ahead of it) and, when built, PACK.EXE;
#  2. refusing a 1 GiB file without a package marker.
# Each figure is the best of several runs with the files in the page cache.
# The installer removes what it extracted once its (here: no) commands ran,
# so the copies are timed with the removal of their output too.
# Usage: tests/bench/host_speed.sh [build-dir]   (default: build)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
pack=$build/pack
runs=${RUNS:-5}
[ -x "$pack" ] || { echo "no $pack: build the project first" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# Best wall time of $runs runs of "$@", in seconds.
best() {
    local best_ns= t0 t1 ns
    for _ in $(seq "$runs"); do
        t0=$(date +%s%N)
        "$@" >/dev/null 2>&1 </dev/null
        t1=$(date +%s%N)
        ns=$((t1 - t0))
        if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
    done
    awk -v ns="$best_ns" 'BEGIN { printf "%.3f", ns / 1e9 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

head -c $((200 * 1024 * 1024)) /dev/urandom >"$work/BIG.BIN"

copy_dd() { dd if="$1" of="$work/copy" bs=32k status=none; rm -f "$work/copy"; }
copy_cat() { cat "$1" >"$work/copy"; rm -f "$work/copy"; }
install() { (cd "$1" && "$pack"); }

# Packs BIG.BIN behind the stub $2 into the directory $1.
make_package() {
    local dir=$1 stub=$2
    mkdir -p "$dir"
    cp "$stub" "$dir/pack.exe"
    ln -s "$work/BIG.BIN" "$dir/BIG.BIN" 2>/dev/null || cp "$work/BIG.BIN" "$dir/BIG.BIN"
    printf '[files]\r\nFile1=BIG.BIN\r\n' >"$dir/SETUP.INI"
    (cd "$dir" && "$pack" -PSETUP.INI >/dev/null)
    rm -f "$dir/BIG.BIN"
}

printf 'MZ%019d' 0 | head -c 21 >"$work/stub21"
{ printf 'MZ'; head -c 4034 /dev/zero; } >"$work/stub4036"
stubs=("$work/stub21" "$work/stub4036")
[ -f "$build/dos/PACK.EXE" ] && stubs+=("$build/dos/PACK.EXE")

cat "$work/BIG.BIN" >/dev/null
t_dd=$(best copy_dd "$work/BIG.BIN")
t_cat=$(best copy_cat "$work/BIG.BIN")
echo "copy 200 MiB: dd bs=32k ${t_dd} s, cat ${t_cat} s"
for stub in "${stubs[@]}"; do
    name=$(basename "$stub")
    dir=$work/pkg-$name
    make_package "$dir" "$stub"
    start=$(( $(stat -c %s "$stub") + 25 + 19 ))
    t_inst=$(best install "$dir")
    (cd "$dir" && "$pack" </dev/null) || { echo "install with stub $name failed" >&2; exit 1; }
    echo "install 200 MiB, stub $name (payload at $start, $((start % 4096)) into its page):" \
         "${t_inst} s = $(ratio "$t_inst" "$t_dd")x dd, $(ratio "$t_inst" "$t_cat")x cat"
    t_test=$(best bash -c "cd '$dir' && '$pack' -T")
    echo "test mode (-T) 200 MiB, stub $name: ${t_test} s = $(ratio "$t_test" "$t_dd")x dd"
    rm -rf "$dir"
done

mkdir -p "$work/nomarker"
head -c $((1024 * 1024 * 1024)) /dev/zero >"$work/nomarker/KORMIDEX.EXE"
t_refuse=$(best install "$work/nomarker")
echo "refuse a 1 GiB file without a marker: ${t_refuse} s"
head -c $((1024 * 1024)) /dev/zero >"$work/nomarker/KORMIDEX.EXE"
t_refuse=$(best install "$work/nomarker")
echo "refuse a 1 MiB file without a marker: ${t_refuse} s"
