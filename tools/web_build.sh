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

# The icons, the game's own (the native make-icons draws them from the
# player's sprite), and the service worker's list of this build's files,
# each with its SHA-256, written last, over the files as they are now.
native=${TUMBIX_NATIVE_BUILD:-build}
if [ ! -f "$native/CMakeCache.txt" ]; then
    cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$native" --target make-icons -j"${TUMBIX_JOBS:-8}" >/dev/null
icons=$(mktemp -d)
trap 'rm -rf "$icons"' EXIT
"$native/make-icons" "$icons"
mkdir -p "$out/icons"
for n in 64 128 256; do
    cmp -s "$icons/${n}x$n/apps/tumbix.png" "$out/icons/tumbix-$n.png" ||
        cp "$icons/${n}x$n/apps/tumbix.png" "$out/icons/tumbix-$n.png"
done
node -e '
const fs = require("fs"), crypto = require("crypto"), path = require("path");
const [out, template, ...kept] = process.argv.slice(1);
const list = kept.map((f) => `  "${f}": "${crypto.createHash("sha256").update(fs.readFileSync(path.join(out, f))).digest("hex")}",`);
const sw = fs.readFileSync(template, "utf8").replace("/* files */ {}", "{\n" + list.join("\n") + "\n}");
const target = path.join(out, "sw.js");
if (!fs.existsSync(target) || fs.readFileSync(target, "utf8") !== sw) fs.writeFileSync(target, sw);
' "$out" web/sw.js index.html tumbix.js tumbix.wasm tumbix.data manifest.webmanifest \
    icons/tumbix-64.png icons/tumbix-128.png icons/tumbix-256.png
