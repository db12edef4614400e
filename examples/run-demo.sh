#!/usr/bin/env bash
# Builds the program and runs its main job on this example: a vendor packs
# SETUP.INI and its files into KORMIDEX.EXE, then a customer installs that
# package. Prints what the session showed and what was installed.
#
#   bash examples/run-demo.sh          (build directory: build, or $BUILD_DIR)
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(dirname "$here")
build=${BUILD_DIR:-$root/build}
pack=$build/pack

echo "== Building $pack"
cmake -S "$root" -B "$build" >/dev/null
cmake --build "$build" -j8 --target pack >/dev/null

work=$(mktemp -d /tmp/korm-demo-XXXXXX)
trap 'rm -rf "$work"' EXIT
vendor=$work/vendor      # the vendor's directory with the pack script
customer=$work/customer  # the customer's drive: the package is run here
mkdir -p "$vendor" "$customer"

# ---------------------------------------------------------------------------
# The two steps that depend on where the package runs. On the host the stub is
# a placeholder and the package is run by build/pack itself. Once
# build/dos/PACK.EXE exists, make_stub copies it and install_package runs
# KORMIDEX.EXE in headless DOSBox instead.

# Writes the stub "pack.exe" into directory $1.
make_stub() {
    printf 'MZ placeholder stub\r\n' >"$1/pack.exe"
    echo "stub: placeholder of $(stat -c %s "$1/pack.exe") bytes"
}

# Runs the package in directory $1 with the command interpreter /bin/sh and
# the host stand-ins for "cls" and "copy" on PATH. At the disk prompt it puts
# the second disk's file into the directory and presses Enter. Returns the
# program's exit status.
install_package() {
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
make_stub "$vendor"
status=0
(cd "$vendor" && "$pack" -PSETUP.INI) || status=$?
echo "pack -PSETUP.INI: exit status $status"
[ "$status" -eq 0 ] || exit "$status"
echo "package: KORMIDEX.EXE, $(stat -c %s "$vendor/KORMIDEX.EXE") bytes"

echo "== Installing: KORMIDEX in $customer"
cp "$vendor/KORMIDEX.EXE" "$customer/"
status=0
install_package "$customer" || status=$?
echo "KORMIDEX: exit status $status"

echo "== Installed"
(cd "$customer" && find . -type f ! -name KORMIDEX.EXE | LC_ALL=C sort | while read -r f; do
    echo "-- $f ($(stat -c %s "$f") bytes)"
    tr -d '\r' <"$f"
done)
exit "$status"
