#!/usr/bin/env bash
# Gathers the benchmark corpus: files of the kinds a DOS vendor ships
# (real-mode programs, text, data), copied from installed Debian packages
# and from the FreeDOS boot floppy of the tests, under 8.3 names: 41 files,
# about 2.2 MB, two 1.44 MB floppies when stored as they are. Nobody here
# wrote them. Text files get DOS line ends (CR LF) and gzip-compressed
# documentation is expanded, as a vendor would ship it; everything else is
# copied byte for byte. The same package versions give the same bytes: the
# script prints each file's package, size and SHA-256.
# Usage: tests/bench/corpus.sh OUT-DIR   (OUT-DIR is made; it must not exist)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
out=${1:?usage: corpus.sh OUT-DIR}
[ ! -e "$out" ] || { echo "$out exists already" >&2; exit 1; }
command -v mcopy >/dev/null || { echo "mcopy (Debian mtools) is needed" >&2; exit 1; }
floppy=$root/tests/freedos/images/FDBOOT.IMG

# NAME  HOW  SOURCE  (HOW: copy, text = CR LF line ends, gztext = gunzip and
# CR LF, floppy = the file of that name on the FreeDOS boot floppy)
files=(
    # Real-mode x86 programs: the FreeDOS kernel and shell (both shipped
    # packed, as many DOS programs were), PC firmware and option ROMs.
    "KERNEL.SYS   floppy KERNEL.SYS"
    "COMMAND.COM  floppy COMMAND.COM"
    "BIOS.BIN     copy   /usr/share/seabios/bios.bin"
    "VGASTD.BIN   copy   /usr/share/seabios/vgabios-stdvga.bin"
    "VGACIRR.BIN  copy   /usr/share/seabios/vgabios-cirrus.bin"
    "VGAATI.BIN   copy   /usr/share/seabios/vgabios-ati.bin"
    "QBOOT.ROM    copy   /usr/share/qemu/qboot.rom"
    "SGABIOS.BIN  copy   /usr/share/qemu/sgabios.bin"
    "KVMVAPIC.BIN copy   /usr/share/qemu/kvmvapic.bin"
    "LINUXBT.BIN  copy   /usr/share/qemu/linuxboot_dma.bin"
    "MULTIBT.BIN  copy   /usr/share/qemu/multiboot_dma.bin"
    "PVH.BIN      copy   /usr/share/qemu/pvh.bin"
    "E1000.ROM    copy   /usr/lib/ipxe/qemu/pxe-e1000.rom"
    "RTL8139.ROM  copy   /usr/lib/ipxe/qemu/pxe-rtl8139.rom"
    # Text: licences, manuals, change logs, a C header.
    "GPL2.TXT     text   /usr/share/common-licenses/GPL-2"
    "GPL3.TXT     text   /usr/share/common-licenses/GPL-3"
    "LGPL21.TXT   text   /usr/share/common-licenses/LGPL-2.1"
    "LGPL3.TXT    text   /usr/share/common-licenses/LGPL-3"
    "APACHE2.TXT  text   /usr/share/common-licenses/Apache-2.0"
    "ARTISTIC.TXT text   /usr/share/common-licenses/Artistic"
    "MPL2.TXT     text   /usr/share/common-licenses/MPL-2.0"
    "GFDL13.TXT   text   /usr/share/common-licenses/GFDL-1.3"
    "README.TXT   gztext /usr/share/doc/dosbox/README.gz"
    "NEWS.TXT     gztext /usr/share/doc/dosbox/NEWS.gz"
    "CHANGES.TXT  gztext /usr/share/doc/dosbox/changelog.gz"
    "MTOOLS.TXT   gztext /usr/share/doc/mtools/changelog.Debian.gz"
    "ZLIBFAQ.TXT  gztext /usr/share/doc/zlib1g-dev/FAQ.gz"
    "DEFLATE.TXT  gztext /usr/share/doc/zlib1g-dev/algorithm.txt.gz"
    "ZLIBHIST.TXT gztext /usr/share/doc/zlib1g-dev/changelog.gz"
    "ZLIB.H       text   /usr/include/zlib.h"
    "TRACE.TXT    text   /usr/share/qemu/trace-events-all"
    # Data: a locale table, keyboard maps, time zones, an image.
    "CTYPE.DAT    copy   /usr/lib/locale/C.utf8/LC_CTYPE"
    "DE.KBD       copy   /usr/share/qemu/keymaps/de"
    "FR.KBD       copy   /usr/share/qemu/keymaps/fr"
    "ENUS.KBD     copy   /usr/share/qemu/keymaps/en-us"
    "JA.KBD       copy   /usr/share/qemu/keymaps/ja"
    "TZDATA.DAT   copy   /usr/share/zoneinfo/tzdata.zi"
    "BERLIN.TZ    copy   /usr/share/zoneinfo/Europe/Berlin"
    "NEWYORK.TZ   copy   /usr/share/zoneinfo/America/New_York"
    "TOKYO.TZ     copy   /usr/share/zoneinfo/Asia/Tokyo"
    "LOGO.PNG     copy   /usr/share/pixmaps/debian-logo.png"
)

package_of() {
    case $1 in
    floppy) echo "FreeDOS (tests/freedos/images)" ;;
    *) dpkg-query -S "$2" 2>/dev/null | head -n1 | cut -d: -f1 || echo "?" ;;
    esac
}

mkdir -p "$out"
total=0
for row in "${files[@]}"; do
    read -r name how src <<<"$row"
    if [ "$how" = floppy ]; then
        mcopy -n -i "$floppy" "::$src" "$out/$name"
    else
        [ -f "$src" ] || { echo "missing $src (Debian package: see this script)" >&2; exit 1; }
        case $how in
        copy) cp "$src" "$out/$name" ;;
        text) sed 's/\r*$/\r/' "$src" >"$out/$name" ;;
        gztext) gzip -dc "$src" | sed 's/\r*$/\r/' >"$out/$name" ;;
        esac
    fi
    size=$(stat -c %s "$out/$name")
    total=$((total + size))
    printf '%-12s %8d  %s  %s %s\n' "$name" "$size" "$(sha256sum "$out/$name" | cut -c1-16)" \
           "$(package_of "$how" "$src")" "$src"
done
echo "${#files[@]} files, $total bytes in $out"
