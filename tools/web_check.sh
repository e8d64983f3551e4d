#!/usr/bin/env bash
# web_check.sh -- the browser build against the native one, in Debian's
# headless chromium: builds build-web/ (tools/web_build.sh), then
# tests/web/browser_test.mjs serves it on 127.0.0.1 and checks digests
# (demos recorded on the desktop and in the tab among them), pixels, start
# time, sound, keys, saves and storage, a phone played by touch alone, the
# picture at whole device pixels, failed loads, QUIT and the game again,
# and the game offline after one visit (figures in
# build-web/test/figures.json). Skips itself when nothing it tests changed.
#
#   tools/web_check.sh [NATIVE_BUILD_DIR]     (default build/, for tumbix-sim)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
missing=()
command -v emcc >/dev/null 2>&1 || missing+=(emscripten)
command -v chromium >/dev/null 2>&1 || missing+=(chromium)
command -v node >/dev/null 2>&1 || missing+=(nodejs)
if [ ${#missing[@]} -gt 0 ]; then
    echo "web check: missing Debian package(s): ${missing[*]} (apt-get install ${missing[*]})" >&2
    exit 1
fi
if ! node --experimental-websocket -e 'if (typeof WebSocket !== "function") process.exit(1)' 2>/dev/null; then
    echo "web check: this Node has no WebSocket (Node 20 or later is needed for the DevTools connection)" >&2
    exit 1
fi

tools/web_build.sh build-web
stamp=$(cat build-web/tumbix.js build-web/tumbix.wasm build-web/tumbix.data build-web/index.html build-web/sw.js \
            "$native/tumbix-sim" tests/golden/* tests/web/*.mjs tools/web_check.sh 2>/dev/null |
        md5sum | cut -d' ' -f1)
if [ "${TUMBIX_RERUN:-0}" != 1 ] && [ -f build-web/.passed ] && [ "$(cat build-web/.passed)" = "$stamp" ]; then
    echo "web check: nothing changed since it passed, skipped"
    exit 0
fi
rm -f build-web/.passed
runs=$(for f in tests/golden/*.args; do basename "$f" .args; done)
# shellcheck disable=SC2086
node --experimental-websocket tests/web/browser_test.mjs build-web tests/golden "$native/tumbix-sim" \
    build-web/test $runs
echo "$stamp" > build-web/.passed
