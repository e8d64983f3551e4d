#!/usr/bin/env bash
# package_check.sh -- installs a built tree into a scratch prefix and checks
# it as a desktop would see it: every file in its place, the desktop entry,
# AppStream metadata and man page through their validators, --help,
# --version and an unknown option, the launcher in an empty HOME as far as
# the game's start, a table of argument lists (demos, network games) each
# started in the game directory, and the window under X (tools/window_check.sh).
# Then builds the Debian package, checks its dependencies and files and
# lintian's verdict (no error, no warning), unpacks it into a scratch root
# and starts the launcher from there the same way.
#
#   tools/package_check.sh [build-dir]
#
# Skips itself when nothing it checks has changed since it passed;
# TUMBIX_RERUN=1 runs it anyway.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

stamp=$(cat "$build/tumbix" "$build/make-icons" "$build/xwd-colours" tools/launch.sh tools/package_check.sh tools/window_check.sh \
            cmake/install.cmake dist/* data/*/* 2>/dev/null | md5sum | cut -d' ' -f1)
if [ "${TUMBIX_RERUN:-0}" != 1 ] && [ -f "$build/.package-passed" ] &&
   [ "$(cat "$build/.package-passed")" = "$stamp" ]; then
    echo "package check: nothing changed since it passed, skipped"
    exit 0
fi
rm -f "$build/.package-passed"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }

# The files of an installed tree, relative to its prefix; the launcher is
# bin/tumbix, or games/tumbix in the package (installed under /usr).
expected=(
    lib/tumbix/tumbix
    share/tumbix/font/font_blackonwhite.bmp
    share/tumbix/font/font_whiteonblack.bmp
    share/tumbix/sounds/start.wav
    share/tumbix/sounds/creator2.wav
    share/applications/tumbix.desktop
    share/metainfo/org.tumbix.tumbix.metainfo.xml
    share/man/man6/tumbix.6.gz
    share/doc/tumbix/copyright
    share/doc/tumbix/changelog.gz
    share/icons/hicolor/16x16/apps/tumbix.png
    share/icons/hicolor/32x32/apps/tumbix.png
    share/icons/hicolor/48x48/apps/tumbix.png
    share/icons/hicolor/64x64/apps/tumbix.png
    share/icons/hicolor/128x128/apps/tumbix.png
    share/icons/hicolor/256x256/apps/tumbix.png
)

check_tree() {  # prefix what launcher
    local f
    for f in "${expected[@]}" "$3"; do
        [ -s "$1/$f" ] || fail "$2: $f missing"
    done
    [ -x "$1/$3" ] && [ -x "$1/lib/tumbix/tumbix" ] || fail "$2: launcher or game not executable"
    for f in "$1"/share/icons/hicolor/*/apps/tumbix.png; do
        file "$f" | grep -q 'PNG image data, \([0-9]*\) x \1, 8-bit/color RGBA' || fail "$2: $f is no square RGBA PNG"
    done
}

# --help and --version print and exit 0, before any game directory exists;
# an unknown option prints the usage on standard error and exits 2.
check_options() {  # launcher what
    local out home="$scratch/options-home" status=0
    mkdir -p "$home"
    out=$(HOME="$home" XDG_DATA_HOME= SDL_VIDEODRIVER=dummy "$1" --no-such-option 2>&1 >/dev/null) || status=$?
    [ "$status" = 2 ] && grep -q "Usage: tumbix" <<<"$out" ||
        fail "$2: an unknown option ended with status $status and printed: $out"
    out=$(HOME="$home" XDG_DATA_HOME= "$1" --help) || fail "$2: --help did not exit 0"
    for want in "Usage: tumbix" "F11" ".tumbix-levels" "tumbix.prefs" "--intro" "XDG_DATA_HOME"; do
        grep -qF -- "$want" <<<"$out" || fail "$2: --help does not mention $want"
    done
    out=$(HOME="$home" XDG_DATA_HOME= "$1" --version) || fail "$2: --version did not exit 0"
    [ "$out" = "tumbix 1.4" ] || fail "$2: --version printed '$out'"
    local prefix
    prefix=$(dirname "$(dirname "$1")")
    grep -q 'version="1.4"' "$prefix/share/metainfo/org.tumbix.tumbix.metainfo.xml" ||
        fail "$2: the metadata's release is not the version"
    zgrep -q '"Tumbix 1.4"' "$prefix/share/man/man6/tumbix.6.gz" || fail "$2: the man page's version is not the version"
    [ -z "$(ls -A "$home")" ] || fail "$2: --help or --version made files in HOME"
}

# An empty HOME: the launcher makes the game directory with font/, sounds/
# and a first preferences file, the game comes up to its intro, and SIGTERM
# ends it like "QUIT".
check_launch() {  # launcher what
    local home="$scratch/home-$2" out status=0
    mkdir -p "$home"
    out=$(env -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
          timeout --preserve-status -s TERM 3 "$1") || status=$?
    [ "$status" = 0 ] || fail "$2: the launched game ended with status $status: $out"
    grep -q "creating bitmaps..." <<<"$out" || fail "$2: the game did not get through start-up: $out"
    grep -q "Have a nice LINUX!" <<<"$out" || fail "$2: the game did not shut down: $out"
    local dir="$home/.local/share/tumbix"
    [ -f "$dir/font/font_blackonwhite.bmp" ] && [ -f "$dir/sounds/start.wav" ] ||
        fail "$2: no font/ and sounds/ in $dir"
    head -1 "$dir/tumbix.prefs" 2>/dev/null | grep -qx "tumbix prefs 1" || fail "$2: no preferences file in $dir"
}

# Every argument list but --help, --version and a mistake is a game: it
# must come up in the game directory (no "font/...: No such file"), a demo
# named relative to where the launcher was started landing there. A table
# of argument lists, each run from a caller's directory of its own, in the
# order given: the second replays what the first recorded. Network games
# stay on loopback; a lobby is only seen to open, then ended.
check_arguments() {  # launcher what
    local home="$scratch/args-home-$2" caller="$scratch/args-caller-$2" out status k
    mkdir -p "$home" "$caller"
    local port=$((30000 + RANDOM % 20000))
    # args | want on standard output | status (- : not checked)
    local cases=(
        "--record r.tdm|creating bitmaps...|0"
        "--playdemo r.tdm|creating bitmaps...|0"
        "--local-players 1 --record sub/../r2.tdm|creating bitmaps...|0"
        "--host $port|creating bitmaps...|-"
        "--local-players 2 --join 127.0.0.1:$port|creating bitmaps...|-"
    )
    mkdir -p "$caller/sub"
    # The intro seen: a recording starts after it, and the time is short.
    mkdir -p "$home/.local/share/tumbix"
    printf 'tumbix prefs 1\nintro-seen 1\n' >"$home/.local/share/tumbix/tumbix.prefs"
    for k in "${cases[@]}"; do
        local args=${k%%|*} rest=${k#*|}
        local want=${rest%%|*} want_status=${rest#*|}
        status=0
        # shellcheck disable=SC2086 # the table's words are the arguments
        out=$(cd "$caller" && env -u XDG_DATA_HOME HOME="$home" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
              timeout --preserve-status -k 2 -s TERM 3 "$1" $args 2>&1) || status=$?
        grep -qF -- "$want" <<<"$out" || fail "$2: '$args' did not start the game: $out"
        [ "$want_status" = - ] || [ "$status" = "$want_status" ] ||
            fail "$2: '$args' ended with status $status: $out"
    done
    [ -s "$caller/r.tdm" ] && [ -s "$caller/r2.tdm" ] || fail "$2: --record did not write into the caller's directory"
    [ ! -e "$home/.local/share/tumbix/r.tdm" ] || fail "$2: --record wrote into the game directory"
}

# The installed tree.
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null
check_tree "$prefix" install bin/tumbix
desktop-file-validate "$prefix/share/applications/tumbix.desktop" || fail "desktop entry invalid"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/org.tumbix.tumbix.metainfo.xml" >/dev/null ||
    fail "AppStream metadata invalid: $(appstreamcli validate --no-net --pedantic "$prefix"/share/metainfo/*.xml)"
warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$prefix/share/man/man6/tumbix.6.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "man page warnings: $warnings"
check_options "$prefix/bin/tumbix" install
check_launch "$prefix/bin/tumbix" install
check_arguments "$prefix/bin/tumbix" install
# The same tree on an X display: the window, its scale, icon and fullscreen.
tools/window_check.sh "$prefix" "$build/xwd-colours" || fail "the installed game's window failed its check"

# The Debian package.
(cd "$build" && cpack -G DEB -B "$scratch/deb" >/dev/null) || fail "cpack -G DEB failed"
deb=$(ls "$scratch"/deb/tumbix_*.deb)
info=$(dpkg-deb -I "$deb")
for want in "Package: tumbix" "Version: 1.4" "Section: games"; do
    grep -qF "$want" <<<"$info" || fail "package has no '$want'"
done
depends=$(sed -n 's/^ Depends: //p' <<<"$info")
# sdl12-compat itself, not whatever provides libsdl1.2debian (the classic
# SDL 1.2 would give a 320 x 240 window and no fullscreen toggle).
for lib in libsdl1.2-compat-shim libsdl-mixer1.2 libsdl-gfx1.2 libc6 libstdc++6; do
    grep -q "$lib" <<<"$depends" || fail "package does not depend on $lib: $depends"
done
# Debian's own checker: no error and no warning.
lintian_status=0
lintian_out=$(lintian --tag-display-limit 0 --fail-on error,warning "$deb" 2>&1) || lintian_status=$?
lintian_out=$(grep -v "running with root privileges" <<<"$lintian_out" || true)
[ "$lintian_status" = 0 ] && [ -z "$lintian_out" ] ||
    fail "lintian finds fault with the package (status $lintian_status): $lintian_out"
listing=$(dpkg-deb -c "$deb")
for f in "${expected[@]}" games/tumbix; do
    grep -q " \./usr/$f\$" <<<"$listing" || fail "package lacks /usr/$f"
done
root="$scratch/root"
dpkg-deb -x "$deb" "$root"
check_tree "$root/usr" package games/tumbix
check_options "$root/usr/games/tumbix" package
check_launch "$root/usr/games/tumbix" package
check_arguments "$root/usr/games/tumbix" package

echo "package check: installed tree and $(basename "$deb") pass"
echo "$stamp" > "$build/.package-passed"
