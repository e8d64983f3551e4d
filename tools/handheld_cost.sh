#!/usr/bin/env bash
# handheld_cost.sh -- what the game costs the handheld (a 200 MHz ARM9
# without an FPU: about 5 300 000 instructions, or 8 000 000 cycles, in a
# 40 ms tick): counts the ARM instructions and the modelled cycles of the
# scenes of bench/handheld_cost.cpp, run from the armel build under
# qemu-arm, one line each. Every tick is charged what the game does in the
# same 40 ms beside it: the audio thread mixing eight channels, and the
# flip as the copy of the picture into the frame buffer it is on a device
# without page flipping (in place of the dummy driver's empty flip).
#
# The cycle model (bench/count_trace.cpp) assumes every access hits the
# cache; each figure's cycles then get a cache charge for what it streams
# through the ARM920T's 16 KB data cache: every pass over a buffer bigger
# than the cache (the scene program lists them on its "streams" line) is
# charged whole, line_fill cycles a 32-byte line read and line_write a line
# written back or through the write buffer, as though no line stayed. The
# armel build is the handheld's ARMv4T one (cmake/arm-linux-gnueabi.cmake);
# the instructions an ARMv4T lacks are counted where they run (the
# distribution's libraries are ARMv5TE builds).
#
#   tools/handheld_cost.sh          (cross-builds build-armel/ if needed)
#
# Frames draw through Debian's classic SDL 1.2 for armel (the sysroot's
# native-sdl/), the SDL a handheld runs, not sdl12-compat over SDL2.
# Counting: qemu logs each translated block once with its instructions'
# encodings and each execution of a block (-d in_asm,exec,nochain);
# bench/count_trace.cpp adds up the sizes and the cycles of the blocks
# executed between two marker functions. Soft-float calls are ordinary
# library code there and are counted as they run. The scenes run side by
# side; the churn takes some minutes.
set -euo pipefail
line_fill=24
line_write=16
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
# The counter runs on the host, beside the cross build's own (ARM) one.
counter=build-armel/host-count-trace
if [ ! -x "$counter" ] || [ bench/count_trace.cpp -nt "$counter" ]; then
    c++ -O2 -o "$counter" bench/count_trace.cpp
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

# count SCENE: $work/SCENE.count gets one line a segment, "<instructions>
# <cycles> <of them in the flip: instructions> <cycles>"; the scene's own
# output goes to $work/SCENE.out.
count() {
    mkfifo "$work/$1.log"
    (cd build-armel &&
     qemu-arm -L "$root" -E LD_PRELOAD=/usr/lib/arm-linux-gnueabi/native-sdl/libSDL-1.2.so.0 \
              -d in_asm,exec,nochain -D "$work/$1.log" ./handheld-cost "$1" >"$work/$1.out" 2>&1) &
    local qemu=$!
    if ! "$counter" <"$work/$1.log" >"$work/$1.count"; then
        wait $qemu || true
        echo "handheld_cost.sh: the $1 scene could not be counted" >&2
        return 1
    fi
    if ! wait $qemu; then
        cat "$work/$1.out" >&2
        echo "handheld_cost.sh: the $1 scene failed" >&2
        return 1
    fi
}

# The longest first; at most six at a time on a shared machine.
scenes=(churn respawn letters boss99 linked bigballs tick reborn bossboom boss frame menu coop nofit
        world events crawl fade mix copy)
pids=()
for s in "${scenes[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge 6 ]; do
        wait -n || true
    done
    count "$s" &
    pids+=($!)
done
failed=0
for p in "${pids[@]}"; do
    wait "$p" || failed=1
done
[ "$failed" = 0 ] || exit 1

# segments SCENE: the segment lines, each with its cycles' cache charge.
segments() {
    local r w
    read -r r w < <(sed -n 's/^streams \([0-9]*\) \([0-9]*\)$/\1 \2/p' "$work/$1.out") || true
    awk -v r="${r:-0}" -v w="${w:-0}" -v f="$line_fill" -v wr="$line_write" '
        { printf "%d %d %d %d\n", $1, $2 + int((r + 31) / 32) * f + int((w + 31) / 32) * wr, $3, $4 }' \
        "$work/$1.count"
}
read -r copy copy_cycles _ < <(segments copy)
rate=$(sed -n 's/^channels [0-9]* rate \([0-9]*\)$/\1/p' "$work/mix.out")
# The worst buffer, times the buffers of 128 sample frames in 40 ms.
read -r mix mix_cycles buffers < <(segments mix | awk -v rate="$rate" '
    { if ($1 > i) i = $1; if ($2 > c) c = $2; n++ }
    END { k = 0.04 * rate / 128; printf "%d %d %d\n", i * k + 0.999, c * k + 0.999, n }')
if [ "${buffers:-0}" -lt 2 ]; then
    echo "handheld_cost.sh: the audio thread mixed fewer than two buffers" >&2
    exit 1
fi

worst=0
worst_cycles=0
beyond_libs=0  # instructions an ARMv4T lacks, in the libraries of any one tick
# tick SCENE HOW LABEL [SHARE]: a tick scene's figure, its flip replaced
# by the copy and the mixing added (SHARE of 40 ms of it, 1 unless said);
# HOW is max (the worst segment, which counts for the worst tick), mean,
# or frame (the worst segment of a frame with a budget of its own).
tick() {
    local i c
    read -r i c < <(segments "$1" | awk -v how="$2" -v ci="$copy" -v cc="$copy_cycles" \
                                        -v mi="$mix" -v mc="$mix_cycles" -v share="${4:-1}" '
        { ti = $1 - $3 + ci + int(mi * share); tc = $2 - $4 + cc + int(mc * share)
          if (ti > i) i = ti; if (tc > c) c = tc; si += ti; sc += tc; n++ }
        END { if (how == "mean") printf "%d %d\n", si / n, sc / n; else printf "%d %d\n", i, c }')
    echo "$3: $i instructions, $c cycles"
    if [ "$2" = max ]; then
        [ "$i" -gt "$worst" ] && worst=$i
        [ "$c" -gt "$worst_cycles" ] && worst_cycles=$c
        local v
        v=$(awk '{ if ($6 > v) v = $6 } END { print v + 0 }' "$work/$1.count")
        [ "$v" -gt "$beyond_libs" ] && beyond_libs=$v
    fi
    return 0
}

churn_ticks=$(sed -n 's/^ticks \([0-9]*\) .*/\1/p' "$work/churn.out")
coop_ticks=$(sed -n 's/^ticks \([0-9]*\) objects \([0-9]*\)$/\1/p' "$work/coop.out")
coop_objects=$(sed -n 's/^ticks \([0-9]*\) objects \([0-9]*\)$/\2/p' "$work/coop.out")
fade_steps=$(sed -n 's/^steps \([0-9]*\)$/\1/p' "$work/fade.out")
# One fade step, the fade's work shared out over its steps, is charged
# like a tick: the mixing beside it and the copy of its picture.
# (Its streams are a step's already: the charge is added after the share.)
awk -v n="$fade_steps" '{ printf "%d %d 0 0\n", $1 / n, $2 / n }' "$work/fade.count" >"$work/step.count"
grep '^streams ' "$work/fade.out" >"$work/step.out" || true

echo "Every tick below includes the mixing and the flip as a copy:"
tick tick max "main-loop tick, 255 live objects, all linked, full particle ring, help labels"
tick churn max "worst of $churn_ticks main-loop ticks of the 255 table left to run (deaths, explosions, rebirths)"
tick letters max "main-loop tick in which the full table, all letters but the players, is thrown out at once"
tick boss99 max "main-loop tick in which the worst frame's 254 objects with the boss, level 99, are thrown out at once"
tick linked max "main-loop tick in which the linked full table is thrown out at once"
tick reborn max "main-loop tick in which the full table's five players die and are reborn at once"
tick bigballs max "main-loop tick in which a late level's table of big balls, 250 and the players, is thrown out at once, every big ball bursting"
tick bossboom max "main-loop tick of the worst frame's table in which the boss explodes"
tick boss max "main-loop tick of the final level in which the boss explodes"
tick respawn max "main-loop tick in which a player dies and is reborn on the full table (worst of $(segments respawn | wc -l))"
tick frame max "main-loop tick of the worst drawn frame's objects placed apart (254, every type, all linked, full particle ring, help labels)"
tick menu max "main-loop tick of that table under the main menu"
# Crawl frames are paced at 15 384 us: 3 076 800 cycles at 200 MHz.
tick crawl frame "crawl frame (busiest of the intro; budget 3076800 cycles, a 15384 us frame)" 0.3846
tick step max "one step of the one-second fade (mean of $fade_steps)"
tick coop mean "cooperative level tick, world and frame ($coop_objects objects, mean of $coop_ticks)"
read -r world world_cycles _ < <(segments world)
read -r nofit nofit_cycles _ < <(segments nofit)
echo "Their parts:"
echo "world tick alone, 255 live objects: $world instructions, $world_cycles cycles"
echo "a free-place search that fails (10001 candidates on a packed table), alone: $nofit instructions, $nofit_cycles cycles"
echo "audio thread mixing eight channels, per 40 ms (worst of $buffers buffers): $mix instructions, $mix_cycles cycles"
echo "flip as a copy of the picture to the frame buffer: $copy instructions, $copy_cycles cycles"
echo "Cost per event (the world's work alone, no mixing, copy or cache charge):"
sed -n 's/^event //p' "$work/events.out" | paste -d ' ' "$work/events.count" - |
    awk '{ i = $1; c = $2; $1 = $2 = $3 = $4 = $5 = $6 = ""; sub(/^ */, "");
           printf "%s: %d instructions, %d cycles\n", $0, i, c }'
own=$(cat "$work"/*.count | awk '{ if ($5 > a) a = $5 } END { print a + 0 }')
echo "instructions an ARMv4T lacks, run in any one segment: at most $own in the game's own code; in the distribution's libraries at most $beyond_libs in a tick (mixing and copy apart)"
echo "worst tick of any scene: $worst instructions, $worst_cycles cycles (budget 5300000 instructions, 8000000 cycles)"
