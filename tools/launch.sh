#!/bin/sh
# launch.sh -- starts the game in the player's own game directory. Installed
# as bin/tumbix; ./play runs it too, for the tree it has just built.
#
# The game opens font/, sounds/ and its settings file relative to its working
# directory, so each player gets $XDG_DATA_HOME/tumbix (by default
# ~/.local/share/tumbix) with font/ and sounds/ pointing at the shared data.
#
# Where the binary and the data are: TUMBIX_GAME_BINARY and TUMBIX_GAME_DATA
# when set (./play sets them to its build), otherwise the installed layout
# beside this script: ../lib/tumbix/tumbix and ../share/tumbix.
set -eu

here=$(dirname "$(readlink -f "$0")")
binary=${TUMBIX_GAME_BINARY:-$here/../lib/tumbix/tumbix}
data=${TUMBIX_GAME_DATA:-$here/../share/tumbix}
unset TUMBIX_GAME_BINARY TUMBIX_GAME_DATA

# --help and --version only print, and a mistake (an unknown option, one
# without its value) only earns the usage: no game directory for them.
# Every other argument list is a game, started in the game directory. The
# walk follows the game's own reading of its options: --record, --playdemo,
# --join and --local-players take the next argument whatever it is, and
# --host the next one unless it starts with "-".
run_direct() {
    expect=
    for arg in "$@"; do
        case $expect in
            value) expect=; continue ;;
            port)
                expect=
                case $arg in -*) ;; *) continue ;; esac
                ;;
        esac
        case $arg in
            --intro) ;;
            --host) expect=port ;;
            --record | --playdemo | --join | --local-players) expect=value ;;
            *) return 0 ;;
        esac
    done
    [ "$expect" = value ]
}
if run_direct "$@"; then
    exec "$binary" "$@"
fi

# Without its data the game could not start: say what is missing and where.
for d in font sounds; do
    if [ ! -d "$data/$d" ]; then
        echo "tumbix: the game's data is missing: no $d/ in $data" >&2
        echo "tumbix: reinstall the game, or set TUMBIX_GAME_DATA to the directory that holds font/ and sounds/" >&2
        exit 1
    fi
done
if [ ! -x "$binary" ]; then
    echo "tumbix: the game is missing: no program $binary" >&2
    exit 1
fi

# Only an absolute XDG_DATA_HOME counts (a relative one is ignored, as the
# XDG base directory rules say), and only an absolute HOME: otherwise the
# game directory would land wherever the launcher was started, or at /.
case ${XDG_DATA_HOME:-} in
    /*) data_home=$XDG_DATA_HOME ;;
    *)
        case ${HOME:-} in
            /*) data_home=$HOME/.local/share ;;
            *)
                echo "tumbix: no game directory: HOME is not an absolute path (set HOME or XDG_DATA_HOME)" >&2
                exit 1
                ;;
        esac
        ;;
esac
game_dir=$data_home/tumbix
mkdir -p "$game_dir"

# font/ and sounds/ are links to the shared data, so a new build or a new
# package brings its data along. A real directory of that name is the
# player's own and is left alone, and a link that is right already is not
# made again: a game directory the player cannot write still starts.
for d in font sounds; do
    want=$(readlink -f "$data/$d")
    if [ -L "$game_dir/$d" ] || [ ! -e "$game_dir/$d" ]; then
        if [ "$(readlink "$game_dir/$d" || true)" != "$want" ]; then
            ln -sfn "$want" "$game_dir/$d" ||
                echo "tumbix: cannot link $game_dir/$d to $want" >&2
        fi
    fi
done

# The default key file becomes the player's tumbix.keys: copied, not
# linked, and only when the player has none yet, so the player's own keys
# survive every update. A link there, even one that leads nowhere, is the
# player's choice and stays.
if [ -f "$data/tumbix-default.keys" ] && [ ! -e "$game_dir/tumbix.keys" ] &&
    [ ! -L "$game_dir/tumbix.keys" ]; then
    cp "$data/tumbix-default.keys" "$game_dir/tumbix.keys" ||
        echo "tumbix: cannot copy the default keys into $game_dir" >&2
fi

# A preferences file marks the desktop's game directory: the game then
# keeps its volume, fullscreen and the intro seen there. The first one
# holds only its version line, so the game's desktop defaults stand.
prefs=$game_dir/tumbix.prefs
if [ ! -e "$prefs" ] && [ ! -L "$prefs" ]; then
    { printf 'tumbix prefs 1\n' >"$prefs"; } 2>/dev/null || true
fi

# The game runs in its directory, so a demo named relative to where the
# player started it is made absolute against that directory first.
caller=$PWD
n=$#
next=
while [ "$n" -gt 0 ]; do
    arg=$1
    shift
    n=$((n - 1))
    case $next in
        path)
            next=
            case $arg in
                /* | "") ;;
                *) arg=$caller/$arg ;;
            esac
            ;;
        value) next= ;;
        *)
            case $arg in
                --record | --playdemo) next=path ;;
                --join | --local-players) next=value ;;
            esac
            ;;
    esac
    set -- "$@" "$arg"
done

cd "$game_dir"
exec "$binary" "$@"
