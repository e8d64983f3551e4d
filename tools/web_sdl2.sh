#!/usr/bin/env bash
# web_sdl2.sh -- fetches Debian's SDL2 source package and builds it to a
# static WebAssembly library with emscripten, offline once fetched: the
# browser build's SDL. emscripten's own SDL2 port would be downloaded at
# build time, which these machines cannot do.
#
#   tools/web_sdl2.sh [DIR]     (default build-web-sdl2/; prints nothing
#                                when DIR already holds this build)
#
# The source comes through a private apt state (its own sources list and
# package lists in DIR/apt), so the system's apt configuration is left as
# it is. The .dsc is checked by apt against Debian's signed Sources index.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$(realpath -m "${1:-build-web-sdl2}")
version=2.26.5
# Only what the game uses: video (the browser's keyboard and focus events),
# events, audio, joysticks and game controllers, timers, threads stubs.
# The renderer, OpenGL, haptics and the rest would only make the download
# larger. The dummy drivers stay: the simulator's run in the page asks
# for them.
options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_RENDER=OFF -DSDL_HAPTIC=OFF
         -DSDL_HIDAPI=OFF -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_SENSOR=OFF -DSDL_LOCALE=OFF
         -DSDL_MISC=OFF -DSDL_LOADSO=OFF -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_DISKAUDIO=OFF)
stamp="libsdl2 $version $(emcc --version | head -1) ${options[*]}"
if [ -f "$dir/.made" ] && [ "$(cat "$dir/.made")" = "$stamp" ]; then
    exit 0
fi
mkdir -p "$dir/src"

orig="$dir/src/libsdl2_$version+dfsg.orig.tar.gz"
if [ ! -f "$orig" ]; then
    echo "Fetching Debian's libsdl2 source into $dir/src"
    apt_dir="$dir/apt"
    mkdir -p "$apt_dir/parts" "$apt_dir/lists/partial"
    : > "$apt_dir/sources.list"
    # The deb-src twin of the system's Debian entry: same URIs, suite and
    # component, so the source matches the binary packages of this system.
    src=$(grep -h -A6 '^Types: deb$' /etc/apt/sources.list.d/*.sources 2>/dev/null |
          awk '/^URIs:/ && !u {u=$2} /^Suites:/ && !s {s=$2} /^Signed-By:/ && !k {k=$2}
               END {if (u && s) print u, s, k}' | head -1)
    if [ -z "$src" ]; then
        src=$(grep -hE '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
              grep -m1 debian | awk '{print $2, $3, ""}')
    fi
    read -r uri suite key <<<"$src"
    [ -n "${uri:-}" ] || { echo "web_sdl2: no Debian deb entry in /etc/apt to take the source from" >&2; exit 1; }
    {
        echo "Types: deb-src"
        echo "URIs: $uri"
        echo "Suites: $suite"
        echo "Components: main"
        [ -n "$key" ] && echo "Signed-By: $key"
    } > "$apt_dir/parts/debian-src.sources"
    opts=(-o Dir::Etc::SourceList="$apt_dir/sources.list" -o Dir::Etc::SourceParts="$apt_dir/parts"
          -o Dir::State::Lists="$apt_dir/lists" -o Debug::NoLocking=1)
    apt-get "${opts[@]}" update -qq
    (cd "$dir/src" && apt-get "${opts[@]}" --download-only -qq source libsdl2="$version+dfsg-1" ||
                      apt-get "${opts[@]}" --download-only -qq source libsdl2)
    [ -f "$orig" ] || { echo "web_sdl2: Debian's archive has no libsdl2 $version source" >&2; exit 1; }
fi

echo "Building SDL2 $version for WebAssembly in $dir"
rm -rf "$dir/SDL2-$version" "$dir/build" "$dir/install"
tar -xzf "$orig" -C "$dir"
export NODE_PATH=/usr/share/nodejs
# Without the host's pkg-config paths, nothing of the desktop's SDL leaks in.
export PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=
emcmake cmake -S "$dir/SDL2-$version" -B "$dir/build" -DCMAKE_BUILD_TYPE=MinSizeRel \
    "${options[@]}" -DCMAKE_INSTALL_PREFIX="$dir/install" >/dev/null
cmake --build "$dir/build" -j"${TUMBIX_JOBS:-8}" >/dev/null
cmake --install "$dir/build" >/dev/null
echo "$stamp" > "$dir/.made"
