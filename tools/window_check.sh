#!/usr/bin/env bash
# window_check.sh -- the installed game on a real X display (Xvfb with a
# small window manager): the launcher opens the window from an empty HOME,
# at the largest whole scale of 320 x 240 that fits the screen and with its
# icon; its pixels sharp (a screenshot of the picture holds few colours and
# every 3 x 3 block of it is one colour), in the window and in fullscreen,
# where the picture sits centred at the same whole scale with black
# borders; F11 and Alt+Return make it the screen's size and back; SIGTERM
# ends it like "QUIT"; the preferences file remembers fullscreen. Then,
# with a work area that leaves 700 rows (a panel), a smaller whole scale.
#
#   tools/window_check.sh PREFIX XWD-COLOURS
#
# XWD-COLOURS is the build's xwd-colours (tools/xwd_colours.cpp), which
# reads the screenshots xwd takes.
set -euo pipefail
prefix=$(readlink -f "$1")
colours_tool=$(readlink -f "$2")
screen_w=1440 screen_h=900 scale=3 window=960x720   # (900 - 40) / 240 = 3 whole times
max_colours=100  # a smoothed picture holds hundreds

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
start_game() {
    env -u XDG_DATA_HOME -u SDL12COMPAT_WINDOW_SCALING -u SDL12COMPAT_SCALE_METHOD -u SDL_VIDEODRIVER \
        HOME="$home" SDL_AUDIODRIVER=dummy "$prefix/bin/tumbix" "$@" >"$scratch/game.log" 2>&1 &
    game=$!
    pids+=($game)
    win=$(timeout 30 xdotool search --sync --pid "$game" --name '^Tumbix$' | head -1) || fail "no game window"
}
stop_game() {
    kill -TERM "$game"
    local status=0
    wait "$game" || status=$?
    [ "$status" = 0 ] || fail "the game ended with status $status after SIGTERM"
    grep -q "Have a nice LINUX!" "$scratch/game.log" || fail "the game did not shut down"
}

# The colours of a rectangle of the screen, and its blocks of scale x
# scale pixels that are not of one colour.
shot() { xwd -root -silent >"$scratch/shot.xwd" || fail "xwd could not take a screenshot"; }
expect_sharp() {  # x y w h what
    local out colours mixed
    shot
    out=$("$colours_tool" "$scratch/shot.xwd" "$1" "$2" "$3" "$4" "$scale") || fail "$5: $out"
    read -r _ colours _ mixed _ <<<"$out"
    [ "$colours" -le "$max_colours" ] && [ "$mixed" = 0 ] ||
        fail "$5: the picture is not sharp: $colours colours (at most $max_colours), $mixed of its ${scale}x${scale} blocks mixed"
}
expect_black() {  # x y w h what (of the last screenshot)
    local out
    out=$("$colours_tool" "$scratch/shot.xwd" "$1" "$2" "$3" "$4") || fail "$5: $out"
    grep -q '^colours 1 .* first 000000$' <<<"$out" || fail "$5: the border is not black: $out"
}

# A key held long enough for the game's polls to see it.
press() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }

start_game
# The first run plays the intro: Tab skips it (and does nothing in the menu).
xdotool windowfocus --sync "$win"
sleep 2
press Tab
sleep 0.5
press Tab
sleep 1.5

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

read -r win_x win_y < <(xwininfo -id "$win" | awk '/Absolute upper-left X:/ { x = $4 } /Absolute upper-left Y:/ { y = $4 } END { print x, y }')
expect_sharp "$win_x" "$win_y" 960 720 "window"

xdotool windowfocus --sync "$win"
xdotool key F11
expect_geometry "${screen_w}x${screen_h}" "after F11"
sleep 1
pic_x=$(((screen_w - 320 * scale) / 2)) pic_y=$(((screen_h - 240 * scale) / 2))
expect_sharp "$pic_x" "$pic_y" 960 720 "fullscreen"
expect_black 0 0 "$pic_x" "$screen_h" "fullscreen, left"
expect_black $((pic_x + 960)) 0 "$pic_x" "$screen_h" "fullscreen, right"
expect_black "$pic_x" 0 960 "$pic_y" "fullscreen, top"
expect_black "$pic_x" $((pic_y + 720)) 960 "$pic_y" "fullscreen, bottom"
xdotool key F11
expect_geometry "$window" "after F11 again"
xdotool keydown alt key Return keyup alt
expect_geometry "${screen_w}x${screen_h}" "after Alt+Return"
xdotool keydown alt key Return keyup alt
expect_geometry "$window" "after Alt+Return again"

# Left in fullscreen, the game starts there next time, without the intro.
xdotool key F11
expect_geometry "${screen_w}x${screen_h}" "after a last F11"
sleep 0.5
stop_game
prefs="$home/.local/share/tumbix/tumbix.prefs"
grep -qx "fullscreen 1" "$prefs" && grep -qx "intro-seen 1" "$prefs" ||
    fail "the preferences file does not remember fullscreen and the intro: $(cat "$prefs" 2>&1)"
start_game
expect_geometry "${screen_w}x${screen_h}" "started again"
grep -q "The intro was seen before" "$scratch/game.log" || fail "the intro played again"
stop_game

# A panel of 200 rows: (700 - 40) / 240 = 2 whole times.
sed -i 's/^fullscreen 1$/fullscreen 0/' "$prefs"
xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "0, 0, $screen_w, 700"
start_game
expect_geometry 640x480 "with a 700-row work area"
stop_game
echo "window check: window ${window} and fullscreen ${screen_w}x${screen_h} sharp, back by F11 and Alt+Return; 640x480 in a smaller work area"
