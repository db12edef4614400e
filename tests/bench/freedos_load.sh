#!/usr/bin/env bash
# The smallest free conventional memory, in paragraphs, in which a package
# made with the given stub (a package of one file and one command)
# - loads: `KORMIDEX -L` ends with 0;
# - installs: `KORMIDEX -UC:\OUT\` ends with 0 and the command, run by
#   FreeCOM, has copied the extracted file to C:\ONE.TXT (the installer
#   removes what it extracted at the end).
# Each probe is a FreeDOS session in QEMU, booted as tests/freedos boots it
# (the same CONFIG.SYS and FreeCOM as COMSPEC), in which KEAT.COM n leaves n
# paragraphs free before the package runs; a session that does not power
# off within TIMEOUT counts as a failure, and so does one whose FreeCOM says
# it has no room for its strings (it would wait at a prompt). Both figures
# are bisected between LOW (expected to fail) and HIGH (expected to
# succeed), JOBS sessions at a time shared between the figures not yet
# found; each probe's outcome goes to standard error. Printed, not asserted.
# Usage: tests/bench/freedos_load.sh [stub [build-dir]]
#   stub (default build-dir/dos/PACK.EXE), build-dir (default build/)
#   LOW (default 4000), HIGH (12000), JOBS (4), TIMEOUT (seconds, 60)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$(cd "${2:-$root/build}" && pwd)
stub=$(realpath "${1:-$build/dos/PACK.EXE}")
low=${LOW:-4000}
high=${HIGH:-12000}
jobs=${JOBS:-4}
timeout=${TIMEOUT:-60}
pack=$build/pack
keat=$build/freedos/KEAT.COM
koff=$build/freedos/KOFF.COM
boot=$root/tests/freedos/images/FDBOOT.IMG
for tool in qemu-system-i386 mformat mcopy mmd mdel mdeltree mdir; do
    command -v $tool >/dev/null || { echo "$tool is not installed" >&2; exit 1; }
done
[ -x "$pack" ] && [ -f "$stub" ] && [ -f "$keat" ] && [ -f "$koff" ] || {
    echo "build $pack, $keat, $koff and the stub $stub first" >&2; exit 1; }
[ "$low" -lt "$high" ] || { echo "LOW must be below HIGH" >&2; exit 1; }
export MTOOLS_SKIP_CHECK=1 MTOOLS_NO_VFAT=1 MTOOLSRC=/dev/null

work=$(mktemp -d /tmp/korm-fdload-XXXXXX)
trap 'rm -rf "$work"' EXIT

# The package: one file, one command.
mkdir -p "$work/src"
printf 'x' >"$work/src/ONE.TXT"
cp "$stub" "$work/src/pack.exe"
printf '[files]\r\nFile1=ONE.TXT\r\n[Command1]\r\nCmdLine=COPY C:\\OUT\\ONE.TXT C:\\ONE.TXT\r\n' >"$work/src/SETUP.INI"
(cd "$work/src" && "$pack" -PSETUP.INI >/dev/null)

# The hard disk C: as the runner makes it: 32 MiB, 66 cylinders of 16 heads
# and 63 sectors, one FAT16 partition (type 06h) from sector 63 to the end,
# clusters of 8 sectors. Its master boot record, then the partition.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) $(($1 >> 24 & 255)); }
cylinders=66
sectors=$((cylinders * 16 * 63 - 63))
disk=$work/c.img
{
    head -c 446 /dev/zero
    # not active; CHS of the first sector (0/1/1) and of the last (65/15/63)
    printf '\x00\x01\x01\x00\x06\x0f\x3f\x41'
    printf "$(le32 63)$(le32 $sectors)"
    head -c 48 /dev/zero
    printf '\x55\xaa'
} >"$disk"
truncate -s $((cylinders * 16 * 63 * 512)) "$disk"
c="$disk@@$((63 * 512))"
mformat -i "$c" -T $sectors -h 16 -s 63 -H 63 -c 8 ::
mcopy -i "$boot" ::COMMAND.COM "$work/COMMAND.COM"
mmd -i "$c" ::FDRUN ::P ::OUT
mcopy -i "$c" "$work/COMMAND.COM" "$koff" ::FDRUN/
mcopy -i "$c" "$keat" ::KEAT.COM
mcopy -i "$c" "$work/src/KORMIDEX.EXE" ::P/KORMIDEX.EXE

# The boot floppy: the FreeDOS kernel and the runner's CONFIG.SYS.
cp "$boot" "$work/a.img"
chmod u+w "$work/a.img"
mdel -i "$work/a.img" ::COMMAND.COM ::AUTOEXEC.BAT ::README.TXT
mdeltree -i "$work/a.img" ::.fseventsd
printf 'SWITCHES=/N\r\nFILES=20\r\nBUFFERS=20\r\nSHELL=C:\\FDRUN\\COMMAND.COM C:\\FDRUN /E:1024 /P=C:\\FDRUN\\KRUN.BAT\r\n' \
    >"$work/CONFIG.SYS"
mcopy -o -i "$work/a.img" "$work/CONFIG.SYS" ::CONFIG.SYS

# One session: KEAT.COM $2, then the package with the arguments of figure
# $1 (load or install). Prints "ok" or what failed.
probe() {
    local figure=$1 n=$2 dir=$work/$1-$2 args status
    [ "$figure" = load ] && args=-L || args='-UC:\OUT\'
    mkdir -p "$dir"
    cp --sparse=always "$disk" "$dir/c.img"
    cp "$work/a.img" "$dir/a.img"
    printf '@ECHO OFF\r\nC:\r\nCD \\\r\nC:\\KEAT %d\r\nCD \\P\r\nKORMIDEX %s\r\nC:\\FDRUN\\KOFF.COM %%ERRORLEVEL%%\r\n' \
        "$n" "$args" >"$dir/KRUN.BAT"
    mcopy -i "$dir/c.img@@$((63 * 512))" "$dir/KRUN.BAT" ::FDRUN/
    qemu-system-i386 -machine pc,graphics=off,accel=tcg -display none -m 4 -nic none -no-reboot -boot a \
        -drive "if=floppy,index=0,format=raw,file=$dir/a.img" -drive "if=ide,index=0,format=raw,file=$dir/c.img" \
        -serial "file:$dir/console.txt" -monitor none -device isa-debug-exit,iobase=0xf4,iosize=0x04 \
        >"$dir/qemu.txt" 2>&1 </dev/null &
    local pid=$! start=$SECONDS why=
    while kill -0 "$pid" 2>/dev/null; do
        if grep -qs 'Out of memory loading STRINGS' "$dir/console.txt"; then
            why="FreeCOM has no room for its strings (it would wait at a prompt)"
        elif [ $((SECONDS - start)) -ge "$timeout" ]; then
            why="no end within $timeout s"
        fi
        [ -z "$why" ] || { kill -KILL "$pid" 2>/dev/null || true; break; }
        sleep 0.2
    done
    status=0
    { wait "$pid"; } 2>/dev/null || status=$?
    # KOFF.COM writes the errorlevel plus 1; QEMU then exits with twice that plus 1.
    if [ -n "$why" ]; then
        echo "$why"
    elif [ "$status" -lt 3 ] || [ $((status % 2)) = 0 ]; then
        echo "QEMU ended with $status"
    elif [ $(((status - 1) / 2 - 1)) != 0 ]; then
        echo "status $(((status - 1) / 2 - 1))"
    elif [ "$figure" = install ] && ! { mcopy -n -i "$dir/c.img@@$((63 * 512))" ::ONE.TXT "$dir/ONE.TXT" 2>/dev/null &&
        cmp -s "$dir/ONE.TXT" "$work/src/ONE.TXT"; }; then
        echo "status 0 but C:\\ONE.TXT not installed"
    else
        echo ok
    fi
    rm -f "$dir/c.img" "$dir/a.img"
}

# Per figure: the most paragraphs seen failing and the fewest seen succeeding.
declare -A fail=([load]=-1 [install]=-1) pass=([load]=$((high + 1)) [install]=$((high + 1)))
figures=(load install)

# Runs the probes "figure n" given as arguments, JOBS at a time, and
# updates fail and pass.
round() {
    local item figure n result
    for item in "$@"; do
        read -r figure n <<<"$item"
        while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
        probe "$figure" "$n" >"$work/$figure-$n.result" &
    done
    wait
    for item in "$@"; do
        read -r figure n <<<"$item"
        result=$(cat "$work/$figure-$n.result")
        printf '  %-7s %5d paragraphs free: %s\n' "$figure" "$n" "$result" >&2
        if [ "$result" = ok ]; then
            [ "$n" -lt "${pass[$figure]}" ] && pass[$figure]=$n
        elif [ "$n" -gt "${fail[$figure]}" ]; then
            fail[$figure]=$n
        fi
        if [ "${fail[$figure]}" -ge "${pass[$figure]}" ]; then
            echo "$figure: fails with ${fail[$figure]} paragraphs but succeeds with ${pass[$figure]}: not monotonic" >&2
            exit 1
        fi
    done
}

echo "bounds: $low and $high paragraphs free" >&2
round "load $low" "install $low" "load $high" "install $high"
for figure in "${figures[@]}"; do
    [ "${fail[$figure]}" != "$high" ] || { echo "$figure fails at HIGH=$high" >&2; exit 1; }
    [ "${pass[$figure]}" != "$low" ] || { echo "$figure succeeds at LOW=$low already" >&2; exit 1; }
done

# Each round splits every open interval into equal parts, with the
# round's sessions shared between the figures not yet found.
while :; do
    open=()
    for figure in "${figures[@]}"; do
        [ $((pass[$figure] - fail[$figure])) -gt 1 ] && open+=("$figure")
    done
    [ ${#open[@]} = 0 ] && break
    share=$((jobs / ${#open[@]}))
    [ "$share" -ge 1 ] || share=1
    specs=()
    for figure in "${open[@]}"; do
        lo=${fail[$figure]} hi=${pass[$figure]} last=${fail[$figure]}
        for i in $(seq "$share"); do
            n=$((lo + (hi - lo) * i / (share + 1)))
            [ "$n" -gt "$last" ] && [ "$n" -lt "$hi" ] && specs+=("$figure $n") && last=$n
        done
    done
    round "${specs[@]}"
done

printf 'FreeDOS in QEMU, stub %s (%d bytes), a package of one file and one command:\n' \
    "$(basename "$stub")" "$(stat -c %s "$stub")"
for figure in "${figures[@]}"; do
    n=${pass[$figure]}
    [ "$figure" = load ] && what='KORMIDEX -L ends with 0' || what='the install succeeds (its command, run by FreeCOM, copies the file)'
    printf '  %s in %d paragraphs (%d bytes) free; not in %d\n' "$what" "$n" $((n * 16)) "${fail[$figure]}"
done
