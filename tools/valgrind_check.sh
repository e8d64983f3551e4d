#!/usr/bin/env bash
# valgrind_check.sh -- runs the game under valgrind memcheck from start-up to
# "QUIT" and fails on a definite leak or a memory error in the game's own
# code (SDL's and the drivers' own records are listed but not counted).
#
# tumbix-sim plays the path: start-up, the menu, "START GAME", the story
# message of sector 1 skipped, some play, Escape back to the menu and
# Escape again in the main menu, which is "QUIT": shutdown, exit 0.
#
#   tools/valgrind_check.sh [build-dir]      (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
sim="$build/tumbix-sim"
if [ ! -x "$sim" ]; then
    echo "valgrind_check: $sim not found; build first (cmake --build $build)" >&2
    exit 1
fi
command -v valgrind >/dev/null || { echo "valgrind_check: valgrind is not installed" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat > "$work/quit.script" <<'SCRIPT'
20 -       # the menu's selection box settles
2 13
1 -        # START GAME
80 -       # the story message draws its first line
2 13
1 -        # and is skipped
100 6
100 0 2
3 9        # back to the menu
30 -
3 9        # QUIT
SCRIPT

log="$build/valgrind.log"
status=0
valgrind --tool=memcheck --leak-check=full --show-leak-kinds=definite \
    --errors-for-leak-kinds=definite --num-callers=30 --log-file="$log" \
    "$sim" --seed 1 --ticks 2000 --script "$work/quit.script" > "$work/out" || status=$?

if [ "$status" -ne 0 ] || ! grep -q '^quit in tick' "$work/out"; then
    echo "valgrind_check: the run did not end through QUIT (status $status)" >&2
    cat "$work/out" >&2
    exit 1
fi

# The game's own source files, as valgrind names them in a backtrace.
ours=$(ls shell world render text sdl frontend session sound | grep '\.cpp$'; echo tumbix_sim.cpp)
ours=$(printf '%s\n' $ours | sed 's/\./\\./' | paste -sd'|')

# One valgrind record per blank-line-separated block. A definite leak
# counts when its allocation passes through our code (the screen that
# SDL_SetVideoMode returns belongs to SDL and is left out); a memory error
# counts when one of its three innermost frames is ours.
report="$build/valgrind.ours"
awk -v ours="\\((${ours}):" '
    function done() {
        if (rec != "" && ((leak && rec ~ ours && rec !~ /SDL_SetVideoMode/) || (err && top ~ ours))) {
            n++
            print rec "\n" > report
        }
        rec = ""; top = ""; frames = 0; leak = 0; err = 0
    }
    /^==[0-9]+== *$/ { done(); next }
    {
        rec = rec "\n" $0
        if ($0 ~ /^==[0-9]+== +(at|by) 0x/ && frames < 3) { top = top $0; frames++ }
    }
    /definitely lost in loss record/ { leak = 1 }
    /Invalid (read|write|free)|uninitialised|Mismatched free|overlap|Jump to the invalid/ { err = 1 }
    END { done(); print n + 0 }' report="$report" "$log" > "$build/valgrind.count"
ours_count=$(cat "$build/valgrind.count")

lost=$(grep -o 'definitely lost: [0-9,]* bytes in [0-9,]* blocks' "$log" || true)
errors=$(grep -o 'ERROR SUMMARY: [0-9,]* errors' "$log" || true)
echo "valgrind_check: ${lost:-no definite leak}, ${errors:-no error summary} in all;" \
     "$ours_count in the game's own code (log: $log)"
if [ "$ours_count" -ne 0 ]; then
    cat "$report" >&2
    exit 1
fi
