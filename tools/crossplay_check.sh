#!/usr/bin/env bash
# crossplay_check.sh -- browser tabs in a desktop's network game, on
# 127.0.0.1 only: tests/web/crossplay_test.mjs runs the native simulator
# as a host serving build-web/ and headless chromium tabs joining it over
# WebSocket (digests, demos, four machines, a closed tab, hostile HTTP;
# figures in build-web/test/crossplay.json). Needs the browser build
# (tools/web_check.sh makes it). Skips itself when nothing it tests
# changed.
#
#   tools/crossplay_check.sh [NATIVE_BUILD_DIR]     (default build/, for tumbix-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
for f in build-web/tumbix.js build-web/tumbix.wasm "$native/tumbix-sim"; do
    if [ ! -e "$f" ]; then
        echo "crossplay check: $f is missing: build it first (tools/web_build.sh, cmake --build)" >&2
        exit 1
    fi
done
stamp=$(cat build-web/tumbix.js build-web/tumbix.wasm build-web/tumbix.data build-web/index.html \
            "$native/tumbix-sim" tests/web/crossplay_test.mjs tests/web/cdp.mjs tools/crossplay_check.sh \
            2>/dev/null | md5sum | cut -d' ' -f1)
if [ "${TUMBIX_RERUN:-0}" != 1 ] && [ -f build-web/.crossplay-passed ] &&
   [ "$(cat build-web/.crossplay-passed)" = "$stamp" ]; then
    echo "crossplay check: nothing changed since it passed, skipped"
    exit 0
fi
rm -f build-web/.crossplay-passed
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
node --experimental-websocket tests/web/crossplay_test.mjs build-web "$native/tumbix-sim" build-web/test
echo "$stamp" > build-web/.crossplay-passed
