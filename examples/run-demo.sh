#!/usr/bin/env bash
# Builds the program and runs its main job on this example: a vendor packs
# SETUP.INI and its files into KORMIDEX.EXE with build/pack and the DOS stub
# build/dos/PACK.EXE, then a customer installs that package in headless
# DOSBox from floppy A: to C:\. Prints what the DOS session showed and what
# was installed.
#
#   bash examples/run-demo.sh          (build directory: build, or $BUILD_DIR)
#   bash examples/run-demo.sh --host   (no DOSBox: a placeholder stub, and the
#                                       package run by build/pack on the host)
#   bash examples/run-demo.sh --freedos (FreeDOS booted in QEMU instead of
#                                       DOSBox; disk 2 is swapped into A: at
#                                       the prompt)
#   --compressed, beside any of these:  the package made with [Package]
#                                       Compress=yes and build/dos/PACKZ.EXE
#                                       as the stub (also on the host)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}
pack=$build/pack
stub=$build/dos/PACK.EXE
mode=dos
compressed=no
for arg in "$@"; do
    case $arg in
    --host) mode=host ;;
    --freedos) mode=freedos ;;
    --compressed) compressed=yes ;;
    *) echo "unknown option $arg (--host, --freedos, --compressed)" >&2; exit 2 ;;
    esac
done
# A compressed package needs the stub that reads it, also on the host.
[ "$compressed" = yes ] && stub=$build/dos/PACKZ.EXE
if [ "$mode" = dos ] && ! command -v dosbox >/dev/null; then
    echo "dosbox is not installed: apt-get install dosbox, or run with --host" >&2
    exit 1
fi
if [ "$mode" = freedos ] && ! command -v qemu-system-i386 mcopy >/dev/null; then
    echo "qemu-system-i386 or mtools is not installed: apt-get install qemu-system-x86 mtools" >&2
    exit 1
fi

echo "== Building $pack and $stub"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j8 >/dev/null

work=$(mktemp -d /tmp/korm-demo-XXXXXX)
[ -n "${KORM_KEEP_DEMO:-}" ] || trap 'rm -rf "$work"' EXIT
vendor=$work/vendor      # the vendor's directory with the pack script
customer=$work/customer  # the customer's drive: the package is run here
mkdir -p "$vendor" "$customer"

# ---------------------------------------------------------------------------
# The two steps that depend on where the package runs: in DOSBox the stub is
# PACK.EXE; on the host (--host) it is a placeholder and build/pack runs the
# package itself.

# Writes the stub "pack.exe" into directory $1.
make_stub_host() {
    if [ "$compressed" = yes ]; then
        make_stub_dos "$@"
        return
    fi
    printf 'MZ placeholder stub\r\n' >"$1/pack.exe"
    echo "stub: placeholder of $(stat -c %s "$1/pack.exe") bytes"
}

make_stub_freedos() { make_stub_dos "$@"; }

make_stub_dos() {
    cp "$stub" "$1/pack.exe"
    echo "stub: $(basename "$stub"), $(stat -c %s "$1/pack.exe") bytes"
}

# Runs the package in headless DOSBox. The customer's floppy (A:) holds
# KORMIDEX.EXE and the second disk's EXTRAS.DAT, so the needed file is
# copied from A: without a prompt; the hard disk C: is directory $1. The
# session's standard output (the program's and that of the commands it runs)
# goes to a file on a third drive, since DOSBox shows no screen here.
# Returns the program's exit status.
install_package_dos() {
    local disk=$1 floppy=$work/floppy tools=$work/tools n
    mkdir -p "$floppy" "$tools"
    mv "$disk/KORMIDEX.EXE" "$floppy/"
    cp "$here/disk2/EXTRAS.DAT" "$floppy/"
    {
        printf '@ECHO OFF\r\n'
        printf 'A:\r\n'
        printf 'KORMIDEX -UC:\\>D:\\SESSION.TXT\r\n'
        # Exactly one line writes: IF ERRORLEVEL n means "n or more".
        for n in $(seq 0 254); do
            printf 'IF ERRORLEVEL %d IF NOT ERRORLEVEL %d ECHO %d>>D:\\RC.TXT\r\n' "$n" $((n + 1)) "$n"
        done
        printf 'IF ERRORLEVEL 255 ECHO 255>>D:\\RC.TXT\r\n'
    } >"$tools/RUN.BAT"
    # The tests' DOSBox configuration: quiet and fast without a display. A
    # batch started from -c needs CALL for control to come back (DOSBox).
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout -k 5 120 dosbox -conf "$root/tests/support/dosbox.conf" \
        -c "mount a \"$floppy\" -t floppy" -c "mount c \"$disk\"" -c "mount d \"$tools\"" \
        -c "d:" -c "call RUN.BAT" -c "exit" >"$tools/dosbox.log" 2>&1 || {
        echo "DOSBox did not finish; its log:" >&2
        cat "$tools/dosbox.log" >&2
        return 1
    }
    echo "  (typed at the A:\\> prompt: KORMIDEX -UC:\\; what it and its commands printed:)"
    # cls writes escape sequences into the redirected output; drop them.
    sed -e 's/\x1b\[[0-9;]*[A-Za-z]//g' -e 's/\r$//' "$tools/SESSION.TXT" | sed 's/^/  | /'
    [ -f "$tools/RC.TXT" ] || { echo "no exit status was recorded" >&2; return 1; }
    return "$(tr -dc '0-9' <"$tools/RC.TXT")"
}

# Runs the package on FreeDOS in QEMU (tests/freedos/freedos_demo.cpp): the
# customer's floppy A: holds KORMIDEX.EXE only, the hard disk C: starts empty
# and is copied into directory $1 afterwards. At the disk prompt the second
# floppy, examples/disk2, is put into A: and Enter is typed. What the screen
# showed is printed. Returns the program's exit status.
install_package_freedos() {
    local disk=$1 floppy=$work/floppy disk2=$work/disk2 status=0
    mkdir -p "$floppy" "$disk2"
    mv "$disk/KORMIDEX.EXE" "$floppy/"
    cp "$here/disk2/EXTRAS.DAT" "$disk2/"
    echo "  (A:\> KORMIDEX -UC:\ on FreeDOS; the screen:)"
    "$build/tests/freedos/freedos_demo" "$disk" "$floppy" "$disk2" >"$work/screen.txt" || status=$?
    sed -e '/^$/d' -e 's/^/  | /' "$work/screen.txt"
    [ "$status" -ne 125 ] || { echo "FreeDOS did not finish" >&2; return 1; }
    return "$status"
}

# Runs the package in directory $1 with the command interpreter /bin/sh and
# the host stand-ins for "cls" and "copy" on PATH. At the disk prompt it puts
# the second disk's file into the directory and presses Enter. Returns the
# program's exit status.
install_package_host() {
    local dir=$1 line status=0
    coproc KORM { cd "$dir" && PATH="$here/host:$PATH" COMSPEC=/bin/sh exec "$pack" 2>&1; }
    local pid=$KORM_PID from to
    exec {from}<&"${KORM[0]}" {to}>&"${KORM[1]}"
    while IFS= read -r line <&"$from"; do
        printf '  | %s\n' "$line"
        case $line in
        "Insert disk: "*)
            cp "$here/disk2/EXTRAS.DAT" "$dir/"
            echo "  (the demo puts disk 2 in the drive and presses Enter)"
            printf '\n' >&"$to"
            ;;
        esac
    done
    exec {from}<&- {to}>&-
    wait "$pid" || status=$?
    return "$status"
}
# ---------------------------------------------------------------------------

echo "== Packing examples/SETUP.INI"
cp "$here/SETUP.INI" "$here/DEMO.TXT" "$here/DEMO.CFG" "$vendor/"
if [ "$compressed" = yes ]; then
    echo "(the script gains [Package] Compress=yes)"
    printf '[Package]\r\nCompress=yes\r\n' >>"$vendor/SETUP.INI"
fi
"make_stub_$mode" "$vendor"
status=0
(cd "$vendor" && "$pack" -PSETUP.INI) || status=$?
echo "pack -PSETUP.INI: exit status $status"
[ "$status" -eq 0 ] || exit "$status"
echo "package: KORMIDEX.EXE, $(stat -c %s "$vendor/KORMIDEX.EXE") bytes"
if [ "$compressed" = yes ]; then
    echo "== Listing: KORMIDEX -L"
    (cd "$vendor" && "$pack" -L) | sed 's/^/  | /'
fi

echo "== Installing: KORMIDEX in $customer"
cp "$vendor/KORMIDEX.EXE" "$customer/"
status=0
"install_package_$mode" "$customer" || status=$?
echo "KORMIDEX: exit status $status"

echo "== Installed"
(cd "$customer" && find . -type f ! -name KORMIDEX.EXE | LC_ALL=C sort | while read -r f; do
    echo "-- $f ($(stat -c %s "$f") bytes)"
    tr -d '\r' <"$f"
done)
exit "$status"
