#!/usr/bin/env bash
# Host speed of the inflater against `gzip -dc`: 200 MiB of programs,
# libraries and text from this machine (/usr/bin, /usr/lib, /usr/share/doc,
# /usr/include), compressed once by gzip -9 and once by zlib at level 9 as a
# raw deflate stream; the figure is inflate_file (tests/bench/inflate_file.cpp:
# InflateChunks with the CRC, written to a file) against gzip -dc into a
# file, each the best of several runs with the input in the page cache.
# Printed, not asserted.
# Usage: tests/bench/host_inflate.sh [build-dir]   RUNS (default 5), MIB (200)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
inflate=$build/tests/bench/inflate_file
runs=${RUNS:-5}
mib=${MIB:-200}
[ -x "$inflate" ] || { echo "no $inflate: build the project first" >&2; exit 1; }
command -v gzip >/dev/null || { echo "gzip is not installed" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-inflate-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

set +o pipefail  # head ends the pipe early
{ find /usr/bin /usr/lib/x86_64-linux-gnu -maxdepth 1 -type f -size +20k | sort | xargs cat
  find /usr/share/doc /usr/include -type f | sort | xargs cat; } 2>/dev/null |
    head -c $((mib * 1024 * 1024)) >"$work/data"
set -o pipefail
size=$(stat -c %s "$work/data")
gzip -9 -c "$work/data" >"$work/data.gz"
python3 - "$work/data" "$work/data.dfl" <<'PY'
import sys, zlib
data = open(sys.argv[1], 'rb').read()
z = zlib.compressobj(9, zlib.DEFLATED, -15)
open(sys.argv[2], 'wb').write(z.compress(data) + z.flush())
PY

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

gunzip_to_file() { gzip -dc "$work/data.gz" >"$work/out"; rm -f "$work/out"; }
inflate_to_file() { "$inflate" "$work/data.dfl" "$size" "$work/out"; rm -f "$work/out"; }

"$inflate" "$work/data.dfl" "$size" "$work/out" >/dev/null
cmp -s "$work/out" "$work/data" || { echo "inflate_file wrote other bytes" >&2; exit 1; }
rm -f "$work/out"
cat "$work/data.gz" "$work/data.dfl" >/dev/null
t_gzip=$(best gunzip_to_file)
t_inflate=$(best inflate_to_file)
t_check=$(best "$inflate" "$work/data.dfl" "$size")
awk -v g="$t_gzip" -v i="$t_inflate" -v c="$t_check" -v b="$size" -v d="$(stat -c %s "$work/data.dfl")" 'BEGIN {
    printf "%d bytes, raw deflate %d (%.3f):\n", b, d, d / b
    printf "  gzip -dc to a file          %.3f s\n", g
    printf "  InflateChunks to a file     %.3f s = %.2fx gzip -dc\n", i, i / g
    printf "  InflateChunks, only checked %.3f s = %.2fx\n", c, c / g
}'
