#!/usr/bin/env bash
# window_check.sh -- the installed game on a real X display (Xvfb with a
# small window manager): the launcher opens the window from an empty HOME,
# at the largest whole scale of 320 x 240 that fits the screen and with its
# icon; F11 and Alt+Return make it the screen's size and back; SIGTERM ends
# it like "QUIT".
#
#   tools/window_check.sh PREFIX
set -euo pipefail
prefix=$(readlink -f "$1")
screen_w=1440 screen_h=900 window=960x720   # 900 / 240 = 3 whole times

scratch=$(mktemp -d)
pids=()
cleanup() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
    echo "window check: $*" >&2
    [ -f "$scratch/game.log" ] && sed 's/^/  game: /' "$scratch/game.log" >&2
    exit 1
}

# A display nobody uses.
n=90
while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do n=$((n + 1)); done
export DISPLAY=:$n
Xvfb "$DISPLAY" -screen 0 "${screen_w}x${screen_h}x24" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
xdpyinfo >/dev/null 2>&1 || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
# Fullscreen is the window manager's business; evilwm is small and does it.
evilwm -fn cursor >"$scratch/wm.log" 2>&1 &
pids+=($!)
sleep 0.5

home="$scratch/home"
mkdir -p "$home"
# The real X driver, whatever the caller chose (./test runs everything else
# on the dummy one).
env -u XDG_DATA_HOME -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD -u SDL_VIDEODRIVER \
    HOME="$home" SDL_AUDIODRIVER=dummy "$prefix/bin/tumbix" >"$scratch/game.log" 2>&1 &
game=$!
pids+=($game)

win=$(timeout 30 xdotool search --sync --name '^Tumbix$' | head -1) || fail "no game window"

geometry() { xwininfo -id "$win" | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
expect_geometry() {  # WxH what
    local _
    for _ in $(seq 50); do [ "$(geometry)" = "$1" ] && return 0; sleep 0.1; done
    fail "$2: the window is $(geometry), not $1"
}

expect_geometry "$window" "opened"
xprop -id "$win" _NET_WM_ICON | grep -q "Icon (64 x 64)" || fail "the window has no 64 x 64 icon"
[ -L "$home/.local/share/tumbix/font" ] && [ -L "$home/.local/share/tumbix/sounds" ] ||
    fail "no font/ and sounds/ in the game directory"

xdotool windowfocus --sync "$win"
xdotool key F11
expect_geometry "${screen_w}x${screen_h}" "after F11"
xdotool key F11
expect_geometry "$window" "after F11 again"
xdotool keydown alt key Return keyup alt
expect_geometry "${screen_w}x${screen_h}" "after Alt+Return"
xdotool keydown alt key Return keyup alt
expect_geometry "$window" "after Alt+Return again"

kill -TERM "$game"
status=0
wait "$game" || status=$?
[ "$status" = 0 ] || fail "the game ended with status $status after SIGTERM"
grep -q "Have a nice LINUX!" "$scratch/game.log" || fail "the game did not shut down"
echo "window check: window ${window}, fullscreen ${screen_w}x${screen_h} and back by F11 and Alt+Return"
