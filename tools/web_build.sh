#!/usr/bin/env bash
# web_build.sh -- builds the browser version of the game into build-web/:
# index.html, tumbix.js, tumbix.wasm and tumbix.data (the fonts, sounds and
# default key file), with Debian's emscripten and Debian's SDL2 source
# built for WebAssembly (tools/web_sdl2.sh), offline once that source is
# fetched. Serve build-web/ over HTTP to play, e.g.
#   (cd build-web && python3 -m http.server 8000)   # then open http://localhost:8000/
#
#   tools/web_build.sh [OUT]     (default build-web/)
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-web}
for tool in emcc em++ emcmake; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "web_build: $tool is missing: install Debian's emscripten package (apt-get install emscripten)" >&2
        exit 1
    fi
done
# emscripten's optimizer needs Debian's acorn from here; the host's
# pkg-config must not lend the desktop's SDL headers to the web build.
export NODE_PATH=/usr/share/nodejs PKG_CONFIG_PATH= PKG_CONFIG_LIBDIR=
tools/web_sdl2.sh build-web-sdl2
make -s -f web/web.mk -j"${TUMBIX_JOBS:-8}" OUT="$out" SDL2=build-web-sdl2/install
