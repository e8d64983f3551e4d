#!/usr/bin/env bash
# run_fuzz.sh -- builds the libFuzzer targets of fuzz/ with clang and runs
# each one for a bounded time, all at once, from its committed seed corpus
# (fuzz/corpus/NAME) plus a working corpus kept in the build directory.
#
#   tools/run_fuzz.sh [seconds]     (default 60, or TUMBIX_FUZZ_SECONDS)
#
# A target whose binary and seeds are unchanged since its last clean run is
# skipped; TUMBIX_RERUN=1 runs it anyway. A failure leaves the reproducer
# as BUILD/fuzz_NAME-crash-* (replay: BUILD/fuzz_NAME that-file).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
secs="${1:-${TUMBIX_FUZZ_SECONDS:-60}}"
build="${TUMBIX_FUZZ_BUILD:-build-fuzz}"
jobs=$(nproc 2>/dev/null || echo 2)

cmake -S . -B "$build" -DCMAKE_CXX_COMPILER=clang++ -DTUMBIX_FUZZ=ON -DTUMBIX_TESTS=OFF \
      -DTUMBIX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=()
for src in fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$src" .cpp)")
done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

stamp_of() {
    local t=$1
    cat "$build/$t" fuzz/corpus/"${t#fuzz_}"/* 2>/dev/null | md5sum | cut -d' ' -f1
}

pids=()
names=()
for t in "${targets[@]}"; do
    stamp=$(stamp_of "$t")
    if [ "${TUMBIX_RERUN:-0}" != 1 ] && [ -f "$build/$t.clean" ] &&
       [ "$(cat "$build/$t.clean")" = "$stamp" ]; then
        echo "$t: unchanged since its last clean run, skipped"
        continue
    fi
    rm -f "$build/$t.clean"
    mkdir -p "$build/corpus-${t#fuzz_}"
    "$root/$build/$t" -max_total_time="$secs" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$root/$build/$t-" \
        "$root/$build/corpus-${t#fuzz_}" "$root/fuzz/corpus/${t#fuzz_}" \
        >"$build/$t.log" 2>&1 &
    pids+=($!)
    names+=("$t")
done

failed=0
# The targets with a scratch directory (settings, keys) must leave none
# behind, must make it under TMPDIR and must run as libFuzzer -jobs
# workers (which start from the working directory with the same relative
# paths): a short run of each, in a private TMPDIR.
fuzz_tmp="$root/$build/fuzz-tmp"
for kind in settings keys; do
    [ -x "$build/fuzz_$kind" ] || continue
    rm -rf "$fuzz_tmp" && mkdir -p "$fuzz_tmp/jobs" "$fuzz_tmp/corpus"
    (cd "$fuzz_tmp/jobs" && TMPDIR="$fuzz_tmp" "../../fuzz_$kind" -runs=300 -jobs=2 -workers=2 \
        ../corpus "$root/fuzz/corpus/$kind" >"$fuzz_tmp/jobs.out" 2>&1) || {
        failed=1
        echo "fuzz_$kind: -jobs=2 failed:" >&2
        cat "$fuzz_tmp/jobs.out" "$fuzz_tmp"/jobs/fuzz-*.log >&2 || true
    }
    left=$(find "$fuzz_tmp" -maxdepth 1 -name "tumbix-fuzz-$kind-*" | wc -l)
    rm -rf "$fuzz_tmp/corpus"
    if [ "$left" != 0 ]; then
        failed=1
        echo "fuzz_$kind: $left scratch directories left in $fuzz_tmp" >&2
    fi
done
for k in "${!pids[@]}"; do
    t=${names[$k]}
    if wait "${pids[$k]}"; then
        stamp_of "$t" > "$build/$t.clean"
        echo "$t: clean, $(grep -o 'Done [0-9]* runs in [0-9]* second(s)' "$build/$t.log")"
    else
        failed=1
        echo "$t: FAILED; log $build/$t.log, reproducer $build/$t-crash-*" >&2
        tail -n 40 "$build/$t.log" >&2
    fi
done
exit $failed
