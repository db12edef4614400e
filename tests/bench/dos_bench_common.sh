# Shared by the DOSBox benchmarks; sourced, not run. Expects $cycles and
# $runs, takes the build directory as $1 (default build/), and sets root,
# build, pack, stub and work (a scratch folder, removed on exit, holding
# dosbox.conf at `cycles=fixed $cycles`).
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
command -v dosbox >/dev/null || { echo "dosbox is not installed" >&2; exit 1; }
[ -x "$pack" ] && [ -f "$stub" ] || { echo "build $pack and $stub first" >&2; exit 1; }

work=$(mktemp -d /tmp/korm-dosbench-XXXXXX)
trap 'rm -rf "$work"' EXIT
grep -v '^cycles=' "$root/tests/support/dosbox.conf" >"$work/dosbox.conf"
echo "cycles=fixed $cycles" >>"$work/dosbox.conf"

# Best wall time in ns of $runs DOSBox sessions running RUN.BAT in directory
# $1, its OUT folder emptied before each.
session() {
    local best= t0 t1 ns
    for _ in $(seq "$runs"); do
        rm -rf "$1/OUT" && mkdir -p "$1/OUT"
        t0=$(date +%s%N)
        HOME=$work SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 300 \
            dosbox -conf "$work/dosbox.conf" -c "mount c \"$1\"" -c "c:" -c "CALL RUN.BAT" -c "exit" \
            >/dev/null 2>&1 </dev/null
        t1=$(date +%s%N)
        ns=$((t1 - t0))
        if [ -z "$best" ] || [ "$ns" -lt "$best" ]; then best=$ns; fi
    done
    echo "$best"
}
