#!/usr/bin/env bash
# record_golden.sh -- records the digests of the golden simulator runs.
#
# Every tests/golden/NAME.args holds the tumbix-sim options of one run
# (scripts are named relative to tests/golden); this writes its output to
# NAME.digests, which test_sim replays. Run it after a change that alters
# the game's behaviour on purpose, look at the diff, and commit both.
#
#   tools/record_golden.sh [build-dir] [NAME ...]   (default: build, all runs)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
shift || true
sim="$(cd "$build" && pwd)/tumbix-sim"
if [ ! -x "$sim" ]; then
    echo "record_golden: $sim not found; build first (cmake --build $build)" >&2
    exit 1
fi
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
    for f in tests/golden/*.args; do
        names+=("$(basename "$f" .args)")
    done
fi

for name in "${names[@]}"; do
    args="tests/golden/$name.args"
    [ -f "$args" ] || { echo "record_golden: no $args" >&2; exit 1; }
    # The options are words on one line; no quoting is needed or allowed.
    read -r -a opts < "$args"
    (cd tests/golden && "$sim" "${opts[@]}") > "tests/golden/$name.digests.new"
    mv "tests/golden/$name.digests.new" "tests/golden/$name.digests"
    echo "recorded $name: $(tail -n 1 "tests/golden/$name.digests")"
done
