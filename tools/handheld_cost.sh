#!/usr/bin/env bash
# handheld_cost.sh -- what the game costs the handheld (a 200 MHz ARM9
# without an FPU: about 5 300 000 instructions in a 40 ms tick): counts the
# ARM instructions of the scenes of bench/handheld_cost.cpp, run from the
# armel build under qemu-arm, one line each. The worst drawn tick is the
# world tick at 255 objects plus the worst frame without its page flip.
#
#   tools/handheld_cost.sh          (cross-builds build-armel/ if needed)
#
# Frames draw through Debian's classic SDL 1.2 for armel (the sysroot's
# native-sdl/), the SDL a handheld runs, not sdl12-compat over SDL2.
# Counting: qemu logs each translated block once and each execution of a
# block (-d in_asm,exec,nochain); bench/count_trace.cpp adds up the sizes
# of the blocks executed between two marker functions. Soft-float calls
# are ordinary library code there and are counted as they run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/setup.sh
tumbix_install "${tumbix_arm_packages[@]}"
tools/arm_sysroot.sh
root=$(realpath build-armel-sysroot)
if [ ! -f build-armel/CMakeCache.txt ]; then
    cmake -S . -B build-armel -DCMAKE_TOOLCHAIN_FILE=cmake/arm-linux-gnueabi.cmake \
          -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTUMBIX_BENCH=OFF >/dev/null
fi
cmake --build build-armel -j"$(nproc 2>/dev/null || echo 2)" --target handheld-cost game_data >/dev/null
if [ ! -x build-armel/count-trace ] || [ bench/count_trace.cpp -nt build-armel/count-trace ]; then
    c++ -O2 -o build-armel/count-trace bench/count_trace.cpp
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkfifo "$work/log"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# count SCENE: prints "<instructions> <of them in the flip>".
count() {
    (cd build-armel &&
     qemu-arm -L "$root" -E LD_PRELOAD=/usr/lib/arm-linux-gnueabi/native-sdl/libSDL-1.2.so.0 \
              -d in_asm,exec,nochain -D "$work/log" ./handheld-cost "$1" >"$work/$1.out" 2>&1) &
    local counted
    counted=$(build-armel/count-trace <"$work/log")
    if ! wait $!; then
        cat "$work/$1.out" >&2
        echo "handheld_cost.sh: the $1 scene failed" >&2
        exit 1
    fi
    echo "$counted"
}

counted=$(count world); read -r world _ <<<"$counted"
counted=$(count frame); read -r frame frame_flip <<<"$counted"
counted=$(count crawl); read -r crawl crawl_flip <<<"$counted"
counted=$(count coop); read -r coop _ <<<"$counted"
coop_ticks=$(sed -n 's/^ticks \([0-9]*\) objects \([0-9]*\)$/\1/p' "$work/coop.out")
coop_objects=$(sed -n 's/^ticks \([0-9]*\) objects \([0-9]*\)$/\2/p' "$work/coop.out")

echo "world tick, 255 live objects: $world instructions"
echo "worst drawn frame (254 objects, full particle ring, help labels), without the flip: $((frame - frame_flip)) instructions"
echo "page flip of that frame (left out): $frame_flip instructions"
echo "crawl frame (busiest of the intro), without the flip: $((crawl - crawl_flip)) instructions (flip $crawl_flip)"
echo "cooperative level tick ($coop_objects objects, mean of $coop_ticks): $((coop / coop_ticks)) instructions"
echo "worst drawn tick: $((world + frame - frame_flip)) instructions (budget 5300000)"
