#!/usr/bin/env bash
# check_layers.sh -- every include in the game's folders points down a layer,
# and the game library holds nothing of the simulator. Run by ctest.
#   tools/check_layers.sh [SOURCE_DIR] [path/to/libtumbix_game.a]
set -euo pipefail
src=${1:-$(dirname "$0")/..}
lib=${2:-}
cd "$src"

# Rank of each folder, bottom to top; a file may include folders of its own
# layer (render/ and text/ draw together) and any lower one, nothing above.
# A folder inside one (platform/web/) is of its layer.
rank() {
    case $1 in
        world) echo 0 ;;
        platform|sound|sdl) echo 1 ;;
        render|text) echo 2 ;;
        frontend) echo 3 ;;
        session) echo 4 ;;
        shell) echo 5 ;;
        sim) echo 6 ;;
        *) echo -1 ;;
    esac
}

bad=0
for dir in world platform sound sdl render text frontend session shell sim; do
    [ -d "$dir" ] || continue
    mine=$(rank "$dir")
    while IFS= read -r hit; do
        file=${hit%%:*}
        inc=$(sed -E 's/.*#[[:space:]]*include[[:space:]]*"([^"]+)".*/\1/' <<<"${hit#*:}")
        # As the compiler looks: beside the including file first, then from
        # the source root, which the build puts on the include path.
        target=$(realpath -m --relative-to=. "$(dirname "$file")/$inc")
        if [ ! -e "$target" ]; then
            target=$(realpath -m --relative-to=. "$inc")
        fi
        top=${target%%/*}
        [ "$top" = "$target" ] && continue      # not in a folder of ours
        theirs=$(rank "$top")
        [ "$theirs" -lt 0 ] && continue         # outside the layers
        if [ "$theirs" -gt "$mine" ]; then
            echo "$file includes $inc: $top/ is above $dir/"
            bad=1
        fi
    # Every file of the folder at any depth (platform/web/ is platform/):
    # a file two folders down reaches up with ../../ as easily.
    done < <(find "$dir" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
             xargs -0 -r grep -H -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' || true)
done

if [ -n "$lib" ]; then
    if nm "$lib" 2>/dev/null | grep -E ' [TDBRW] ' | grep -E ' _?Z?[0-9]*sim_' ; then
        echo "$lib defines simulator functions"
        bad=1
    fi
fi

[ "$bad" = 0 ] && echo "layers: every include points down"
exit "$bad"
