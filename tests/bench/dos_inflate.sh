#!/usr/bin/env bash
# What inflating costs the DOS program, in emulated instructions per output
# byte: wall time of DOSBox sessions at a fixed emulated speed running
# INFLATE.EXE (tests/bench/inflate_file.cpp) on a raw deflate stream made
# by zlib at level 9, less an empty session, times the cycles per
# millisecond, over the original size. Four sessions: inflate with the CRC
# and without it, and the plain copy of the original bytes through g_buf
# with and without it (the CRC's own cost). DOSBox performs the disk I/O
# itself, so what the emulated processor spends is mostly the program's own
# work. Printed, not asserted.
# Usage: tests/bench/dos_inflate.sh [build-dir] [file]
#   file: the bytes to inflate (default: 512 KiB of programs from /usr/bin
#   and 512 KiB of text from /usr/share/common-licenses and /usr/share/doc)
#   CYCLES (default 10000), RUNS (3)
set -euo pipefail

cycles=${CYCLES:-10000}
runs=${RUNS:-3}
. "$(dirname "${BASH_SOURCE[0]}")/dos_bench_common.sh"
inflate=$build/dos/INFLATE.EXE
[ -f "$inflate" ] || { echo "build $inflate first" >&2; exit 1; }

mkdir -p "$work/run" "$work/none"
if [ -n "${2:-}" ]; then
    cp "$2" "$work/DATA.BIN"
else
    set +o pipefail  # head ends the pipes early
    { find /usr/bin -maxdepth 1 -type f -size +40k | sort | head -n 40 | xargs cat | head -c 524288
      find /usr/share/common-licenses /usr/share/doc -type f ! -name '*.gz' | sort | xargs cat 2>/dev/null |
          head -c 524288; } >"$work/DATA.BIN" 2>/dev/null
    set -o pipefail
fi
size=$(stat -c %s "$work/DATA.BIN")
python3 - "$work/DATA.BIN" "$work/run/D.DFL" <<'PY'
import sys, zlib
data = open(sys.argv[1], 'rb').read()
z = zlib.compressobj(9, zlib.DEFLATED, -15)
open(sys.argv[2], 'wb').write(z.compress(data) + z.flush())
PY
cp "$work/DATA.BIN" "$work/run/D.BIN"
cp "$inflate" "$work/run/"
stored=$(stat -c %s "$work/run/D.DFL")
printf '@ECHO OFF\r\n' >"$work/none/RUN.BAT"
t_none=$(session "$work/none")

# Best session time of INFLATE.EXE with the arguments given, less the empty session, in s.
timed() {
    printf '@ECHO OFF\r\nINFLATE %s >C:\\OUT\\RESULT.TXT\r\n' "$*" >"$work/run/RUN.BAT"
    local t
    t=$(session "$work/run")
    grep -q '^0 ' "$work/run/OUT/RESULT.TXT" || { echo "INFLATE $* failed: $(cat "$work/run/OUT/RESULT.TXT")" >&2; exit 1; }
    awk -v t="$t" -v n="$t_none" 'BEGIN { printf "%.4f", (t - n) / 1e9 }'
}
t_inflate=$(timed "D.DFL $size C:\\OUT\\D.OUT")
cmp -s "$work/run/OUT/D.OUT" "$work/DATA.BIN" || { echo "INFLATE wrote other bytes" >&2; exit 1; }
t_inflate_nocrc=$(timed "D.DFL $size C:\\OUT\\D.OUT NOCRC")
t_copy=$(timed "D.BIN COPY C:\\OUT\\D.OUT")
t_copy_nocrc=$(timed "D.BIN COPY C:\\OUT\\D.OUT NOCRC")
awk -v c="$cycles" -v b="$size" -v s="$stored" -v i="$t_inflate" -v j="$t_inflate_nocrc" \
    -v k="$t_copy" -v l="$t_copy_nocrc" 'BEGIN {
    f = c * 1000 / b
    printf "DOSBox cycles=fixed %d, %d bytes deflated to %d (%.3f):\n", c, b, s, s / b
    printf "  inflate with CRC    %.2f s = %.1f instructions per output byte\n", i, i * f
    printf "  inflate without CRC %.2f s = %.1f\n", j, j * f
    printf "  copy with CRC       %.2f s = %.1f\n", k, k * f
    printf "  copy without CRC    %.2f s = %.1f\n", l, l * f
    printf "  inflate alone (without CRC, less the copy): %.1f; the CRC: %.1f\n", (j - l) * f, (k - l) * f
}'
