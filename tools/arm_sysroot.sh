#!/usr/bin/env bash
# arm_sysroot.sh -- makes the armel sysroot the cross build links against and
# qemu runs from: Debian's armel sdl12-compat (the SDL the x86 build uses, so
# every test means the same on both), SDL_mixer, SDL_gfx, ENet and gtest, with
# every library they load. The classic SDL 1.2.15 runtime, the handheld's
# own, is kept beside it in usr/lib/arm-linux-gnueabi/native-sdl/ for
# measuring.
#
#   tools/arm_sysroot.sh            (makes build-armel-sysroot/, where the
#                                   toolchain files look for it)
#
# armel packages are downloaded and unpacked, not installed: multiarch
# needs the same libc6 version for amd64 and armel, which the archive does
# not always offer. The cross compiler brings its own libc for building;
# the sysroot's libc and loader are the ones qemu runs. Nothing is done
# when the sysroot was made from this same package list.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ $# -ne 0 ]; then
    echo "usage: tools/arm_sysroot.sh (it always makes build-armel-sysroot/)" >&2
    exit 2
fi
root=$(realpath -m build-armel-sysroot)

# Headers and link libraries, then what they load at run time (found by
# following the libraries' NEEDED entries; the check below keeps it true).
dev_packages=(libsdl1.2-compat-dev libsdl-mixer1.2-dev libsdl-gfx1.2-dev libenet-dev libgtest-dev)
runtime_packages=(
    libsdl1.2-compat libsdl1.2-compat-shim libsdl-mixer1.2 libsdl-gfx1.2-5 libenet7 libsdl2-2.0-0 libc6 libgcc-s1 libstdc++6
    libasound2 libasyncns0 libbsd0 libcaca0 libcap2 libdb5.3 libdbus-1-3 libdecor-0-0
    libdrm2 libelogind0 libexpat1 libffi8 libflac12 libfluidsynth3 libgbm1 libglib2.0-0
    libgomp1 libinstpatch-1.0-2 libjack-jackd2-0 libmad0 libmd0 libmikmod3 libmp3lame0
    libmpg123-0 libncursesw6 libogg0 libopenal1 libopus0 libpcre2-8-0 libpulse0
    libreadline8 libsamplerate0 libslang2 libsndfile1 libsndio7.0 libsystemd0 libtinfo6
    libvorbis0a libvorbisenc2 libvorbisfile3 libwayland-client0 libwayland-cursor0
    libwayland-egl1 libwayland-server0 libx11-6 libx11-xcb1 libxau6 libxcb1 libxcursor1
    libxdmcp6 libxext6 libxfixes3 libxi6 libxkbcommon0 libxrandr2 libxrender1 libxss1
    zlib1g libgcrypt20 libgpg-error0 liblz4-1 liblzma5 libzstd1)
native_sdl=libsdl1.2debian
packages=("${dev_packages[@]}" "${runtime_packages[@]}" "$native_sdl")
stamp=$(printf '%s\n' "${packages[@]}" | md5sum | cut -d' ' -f1)
if [ -f "$root/.made" ] && [ "$(cat "$root/.made")" = "$stamp" ]; then
    exit 0
fi

sudo=""
[ "$(id -u)" -ne 0 ] && sudo=sudo
if ! dpkg --print-foreign-architectures | grep -qx armel; then
    $sudo dpkg --add-architecture armel
    $sudo apt-get update -qq
elif ! apt-cache show libsdl1.2debian:armel >/dev/null 2>&1; then
    $sudo apt-get update -qq
fi

echo "Making the armel sysroot in $root"
debs=$(mktemp -d)
trap 'rm -rf "$debs"' EXIT
(cd "$debs" && apt-get download -qq $(printf '%s:armel ' "${packages[@]}") 2>/dev/null)
rm -rf "$root"
mkdir -p "$root"
for d in "$debs"/*.deb; do
    case $(basename "$d") in
    "${native_sdl}"_*) dpkg-deb -x "$d" "$debs/native" ;;
    *) dpkg-deb -x "$d" "$root" ;;
    esac
done
mkdir -p "$root/usr/lib/arm-linux-gnueabi/native-sdl"
mv "$debs"/native/usr/lib/arm-linux-gnueabi/libSDL-1.2.so.0* "$root/usr/lib/arm-linux-gnueabi/native-sdl/"

# Every library reached from the game's libraries must be in the sysroot.
libdirs=("$root/lib/arm-linux-gnueabi" "$root/usr/lib/arm-linux-gnueabi"
         "$root/usr/lib/arm-linux-gnueabi/pulseaudio" "$root/usr/lib/arm-linux-gnueabi/native-sdl")
find_lib() {
    local d
    for d in "${libdirs[@]}"; do
        [ -e "$d/$1" ] && { echo "$d/$1"; return 0; }
    done
    return 1
}
queue=(libSDL-1.2.so.0 libSDL-1.2.so.1.2.60 libSDL2-2.0.so.0 libSDL_mixer-1.2.so.0 libSDL_gfx.so.15 libenet.so.7 libstdc++.so.6)
declare -A seen=()
missing=()
while [ ${#queue[@]} -gt 0 ]; do
    lib=${queue[0]}
    queue=("${queue[@]:1}")
    [ -n "${seen[$lib]:-}" ] && continue
    seen[$lib]=1
    if ! path=$(find_lib "$lib"); then
        missing+=("$lib")
        continue
    fi
    queue+=($(readelf -d "$path" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'))
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "arm_sysroot.sh: libraries missing from the sysroot: ${missing[*]}" >&2
    exit 1
fi
echo "$stamp" > "$root/.made"
