#!/usr/bin/env bash
# setup.sh -- installs the Debian packages the game builds with, if any is
# missing. Sourced by ./play and ./test.
set -euo pipefail

# What the game itself builds with (all ./play needs).
tumbix_packages=(cmake g++ make pkg-config libsdl1.2-compat-dev libsdl-mixer1.2-dev
                 libsdl-gfx1.2-dev libenet-dev libwebsockets-dev)
# The tests and the benchmarks.
tumbix_test_packages=(libgtest-dev libbenchmark-dev)
# What ./test needs beyond the build: clang with libFuzzer's runtime for the
# fuzz targets, and valgrind.
tumbix_test_packages+=(clang libclang-rt-14-dev valgrind)
# The install check: the desktop entry, AppStream and man page validators,
# file for the icons, dpkg-dev for the package and its dependencies,
# lintian for Debian's verdict on the package.
tumbix_test_packages+=(desktop-file-utils appstream man-db file dpkg-dev lintian)
# The window check: a headless X server, a window manager that can do
# fullscreen, xdotool to press keys, x11-utils to read the window back,
# x11-apps for xwd, the screenshots whose colours are counted.
tumbix_test_packages+=(xvfb evilwm xdotool x11-utils x11-apps)
# The browser build and its test: emscripten (with Node for its tools and
# the test's DevTools client) and headless chromium.
tumbix_web_packages=(emscripten nodejs chromium)
# The armel cross build and qemu to run it (tools/arm_sysroot.sh fetches
# the armel libraries).
tumbix_arm_packages=(g++-arm-linux-gnueabi qemu-user)

tumbix_missing_packages() {
    local p missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
    done
    echo "${missing[@]:-}"
}

tumbix_install() {
    local missing
    missing=$(tumbix_missing_packages "$@")
    [ -z "$missing" ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1; then
            sudo="sudo"
        else
            echo "Tumbix needs these Debian packages: $missing" >&2
            echo "Install them as root: apt-get update && apt-get install $missing" >&2
            exit 1
        fi
    fi
    echo "Installing: $missing"
    if ! { $sudo apt-get update -qq && DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing; }; then
        echo "Could not install: $missing" >&2
        echo "Install them by hand: apt-get update && apt-get install $missing" >&2
        exit 1
    fi
}
