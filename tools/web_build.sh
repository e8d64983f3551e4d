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
export NODE_PATH=/usr/share/nodejs PKG_CONFIG_PATH='' PKG_CONFIG_LIBDIR=''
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
pairs=()
for n in 64 128 256; do
    pairs+=("$icons/${n}x$n/apps/tumbix.png" "$out/icons/tumbix-$n.png")
done
# make-icons stores its pixels uncompressed (262 KB for 256 x 256); the
# page's copies are deflated: the same pixels in under 2 KB.
node -e '
const fs = require("fs"), zlib = require("zlib");
const crcTable = Array.from({ length: 256 }, (_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc = (buf) => { let c = 0xffffffff; for (const b of buf) c = crcTable[(c ^ b) & 255] ^ (c >>> 8); return (c ^ 0xffffffff) >>> 0; };
const chunk = (type, data) => {
  const head = Buffer.alloc(8); head.writeUInt32BE(data.length); head.write(type, 4, "latin1");
  const tail = Buffer.alloc(4); tail.writeUInt32BE(crc(Buffer.concat([head.subarray(4), data])));
  return Buffer.concat([head, data, tail]);
};
for (let i = 1; i < process.argv.length; i += 2) {
  const png = fs.readFileSync(process.argv[i]);
  const parts = [png.subarray(0, 8)], idat = [];
  for (let at = 8; at < png.length;) {
    const len = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + len);
    if (type === "IDAT") idat.push(data);
    else if (type === "IEND") parts.push(chunk("IDAT", zlib.deflateSync(zlib.inflateSync(Buffer.concat(idat)), { level: 9 })), chunk("IEND", data));
    else parts.push(png.subarray(at, at + 12 + len));
    at += 12 + len;
  }
  const made = Buffer.concat(parts);
  if (!fs.existsSync(process.argv[i + 1]) || !fs.readFileSync(process.argv[i + 1]).equals(made)) fs.writeFileSync(process.argv[i + 1], made);
}
' "${pairs[@]}"
# shellcheck disable=SC2016  # JavaScript's own ${...}
node -e '
const fs = require("fs"), crypto = require("crypto"), path = require("path");
const [out, template, ...kept] = process.argv.slice(1);
const list = kept.map((f) => `  "${f}": "${crypto.createHash("sha256").update(fs.readFileSync(path.join(out, f))).digest("hex")}",`);
const version = crypto.createHash("sha256").update(list.join("\n")).digest("hex").slice(0, 16);
const sw = fs.readFileSync(template, "utf8").replace("/* files */ {}", "{\n" + list.join("\n") + "\n}")
  .replace("/* version */ \x27\x27", "\x27" + version + "\x27");
const target = path.join(out, "sw.js");
if (!fs.existsSync(target) || fs.readFileSync(target, "utf8") !== sw) fs.writeFileSync(target, sw);
' "$out" web/sw.js index.html tumbix.js tumbix.wasm tumbix.data manifest.webmanifest \
    icons/tumbix-64.png icons/tumbix-128.png icons/tumbix-256.png
