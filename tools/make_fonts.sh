#!/usr/bin/env bash
# make_fonts.sh -- regenerates data/font/ from Debian's 8x8 VGA console
# font. The package is only downloaded and unpacked into a scratch
# directory, never installed.
#
#   tools/make_fonts.sh [BUILD_DIR]     (default: build)
#
# Builds the make-fonts tool in BUILD_DIR (configuring it if needed) and
# writes data/font/font_whiteonblack.bmp and data/font/font_blackonwhite.bmp.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}
font_name=${TUMBIX_CONSOLE_FONT:-Lat15-VGA8}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

(cd "$work" && apt-get download console-setup-linux >"$work/apt.log" 2>&1) || {
    cat "$work/apt.log" >&2
    echo "could not download console-setup-linux (try: apt-get update)" >&2
    exit 1
}
dpkg-deb -x "$work"/console-setup-linux_*.deb "$work/pkg"

psf_gz="$work/pkg/usr/share/consolefonts/$font_name.psf.gz"
if [ ! -f "$psf_gz" ]; then
    echo "no $font_name.psf.gz in console-setup-linux" >&2
    exit 1
fi
gunzip -c "$psf_gz" >"$work/font.psf"

# Configure every time: a tool added since the last configure is then known.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target make-fonts >/dev/null

mkdir -p "$repo/data/font"
"$build/make-fonts" "$work/font.psf" "$repo/data/font"
