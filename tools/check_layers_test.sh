#!/usr/bin/env bash
# check_layers_test.sh -- check_layers.sh itself: a scratch tree per case,
# each with one include, and whether the check must pass or fail on it.
# Run by ctest.
set -uo pipefail
check=$(realpath "$(dirname "$0")/check_layers.sh")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=0
# expected  including file   include line
cases=(
    'fail world/a.cpp "../frontend/story.h"'
    'fail world/a.cpp "frontend/story.h"'
    'fail render/a.cpp "shell/main_loop.h"'
    'pass frontend/a.cpp "world/world.h"'
    'pass frontend/a.cpp "../world/world.h"'
    'pass world/a.cpp "world.h"'
    'pass render/a.cpp "text/vector_font.h"'
    'fail platform/web/a.cpp "../../frontend/story.h"'
    'fail platform/web/a.cpp "frontend/story.h"'
    'fail platform/web/deep/a.h "../../../shell/main_loop.h"'
    'fail world/inner/a.cpp "../../render/sprite.h"'
    'pass platform/web/a.cpp "../../world/world.h"'
    'pass platform/web/a.cpp "b.h"'
    'pass platform/a.cpp "web/b.h"'
    'pass platform/web/deep/a.h "../b.h"'
    'fail frontend/a.cpp "../session/netplay.h"'
    'pass session/a.cpp "../frontend/story.h"'
    'fail session/a.cpp "../shell/main_loop.h"'
    'pass shell/a.cpp "../session/netplay.h"'
)
for c in "${cases[@]}"; do
    read -r want file inc <<<"$c"
    tree="$scratch/case"
    rm -rf "$tree"
    mkdir -p "$tree"/{world/inner,frontend,render,text,session,shell,platform/web/deep}
    touch "$tree/frontend/story.h" "$tree/world/world.h" "$tree/text/vector_font.h" \
          "$tree/shell/main_loop.h" "$tree/session/netplay.h" "$tree/render/sprite.h" \
          "$tree/platform/web/b.h"
    mkdir -p "$(dirname "$tree/$file")"
    echo "#include $inc" >"$tree/$file"
    if "$check" "$tree" >"$scratch/out" 2>&1; then got=pass; else got=fail; fi
    if [ "$got" != "$want" ]; then
        echo "$file with #include $inc: the check should $want, it did $got"
        sed 's/^/    /' "$scratch/out"
        failed=1
    fi
done
[ "$failed" = 0 ] && echo "check_layers: every case as expected"
exit "$failed"
