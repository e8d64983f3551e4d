#!/usr/bin/env bash
# make_sounds.sh -- regenerates data/sounds/ with the make-sounds tool.
#
#   tools/make_sounds.sh [BUILD_DIR]     (default: build)
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$repo/build}

# Configure every time: a tool added since the last configure is then known.
cmake -S "$repo" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target make-sounds >/dev/null

mkdir -p "$repo/data/sounds"
"$build/make-sounds" "$repo/data/sounds"
