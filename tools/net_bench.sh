#!/usr/bin/env bash
# net_bench.sh -- the network benchmark: two simulators on 127.0.0.1 play
# a scripted game in lockstep on the real clock, the guest's link through
# the relay with a round trip of 50 or 150 ms plus up to 20 ms of jitter
# (each way: half the round trip plus 0 to 10 ms), for input delays 1 to 4.
# Prints a table of ticks per second and the share of late ticks (ticks
# whose frame found no time left because the buttons came late), the
# worse of the two machines. First, for round trips of 0 (loopback, no
# relay), 50 and 150 ms: what the lobby measured and the input delay it
# chose, and the bytes per second each machine sent in play (the
# transport's headers, resends and heartbeats included). Run by hand;
# takes about nine minutes.
#
#   tools/net_bench.sh [build-dir] [ticks]     (default: build, 1000 ticks)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
ticks="${2:-1000}"
sim="$(cd "$build" && pwd)/tumbix-sim"
[ -x "$sim" ] || { echo "net_bench: $sim not found; build first" >&2; exit 1; }
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The host starts a cooperative game and steers; the guest steers.
printf '10 -\n2 13\n40 -\n3 8\n30 -\n3 8\n30 -\n3 8\n400 6\n300 0 2\n200 4\n300 2 4\n500 6 0\n' \
    >"$work/host.script"
printf '600 -\n300 2\n200 6 4\n300 0\n500 2 0\n' >"$work/guest.script"

pace() {  # ticks/s and late % from a "pace" line
    sed -n 's/^pace .*: \([0-9.]*\) ticks\/s, [0-9]* late (\([0-9.]*\)%).*$/\1 \2/p' "$1"
}

started() {  # "delay rtt" from a "net started" line
    sed -n 's/^net started: input delay \([0-9]*\), round trip \([0-9]*\) ms$/\1 \2/p' "$1"
}
sent() {  # bytes per second from a "net sent" line
    sed -n 's/^net sent [0-9]* bytes in [0-9.]* s: \([0-9]*\) bytes\/s$/\1/p' "$1"
}

echo "| Round trip (relay) | Lobby measured | Input delay chosen | Host sends | Guest sends |"
echo "|---|---|---|---|---|"
for rtt in 0 50 150; do
    half=$((rtt / 2))
    "$sim" --real-time --seed 7 --ticks 250 --script "$work/host.script" --host 0 --machines 2 \
        >"$work/h.out" 2>&1 &
    host=$!
    port=""
    for _ in $(seq 200); do
        port=$(sed -n 's/^net host: port //p' "$work/h.out")
        [ -n "$port" ] && break
        sleep 0.05
    done
    relay=()
    [ "$rtt" -gt 0 ] && relay=(--latency "$half:$half")
    "$sim" --real-time --seed 7 --ticks 250 --script "$work/guest.script" --join "127.0.0.1:$port" \
        "${relay[@]}" >"$work/g.out" 2>&1 || true
    wait "$host" || true
    read -r d r < <(started "$work/h.out") || true
    hb=$(sent "$work/h.out")
    gb=$(sent "$work/g.out")
    if [ -z "${d:-}" ] || [ -z "$hb" ] || [ -z "$gb" ]; then
        echo "net_bench: a run failed:" >&2
        cat "$work/h.out" "$work/g.out" >&2
        exit 1
    fi
    echo "| $rtt ms | $r ms | $d | $hb B/s | $gb B/s |"
    d=""
done
echo

echo "| Round trip | Input delay | Ticks per second | Late ticks |"
echo "|---|---|---|---|"
port=$((30000 + RANDOM % 20000))
for rtt in 50 150; do
    half=$((rtt / 2))
    for delay in 1 2 3 4; do
        port=$((port + 1))
        "$sim" --real-time --seed 7 --ticks "$ticks" --script "$work/host.script" --host "$port" \
            --machines 2 --net-delay "$delay" >"$work/h.out" 2>&1 &
        host=$!
        "$sim" --real-time --seed 7 --ticks "$ticks" --script "$work/guest.script" \
            --join "127.0.0.1:$port" --latency "$half:$((half + 10))" >"$work/g.out" 2>&1 || true
        wait "$host" || true
        read -r hs hl < <(pace "$work/h.out") || true
        read -r gs gl < <(pace "$work/g.out") || true
        if [ -z "${hs:-}" ] || [ -z "${gs:-}" ]; then
            echo "net_bench: a run failed:" >&2
            cat "$work/h.out" "$work/g.out" >&2
            exit 1
        fi
        speed=$(printf '%s\n%s\n' "$hs" "$gs" | sort -g | head -1)
        late=$(printf '%s\n%s\n' "$hl" "$gl" | sort -g | tail -1)
        echo "| $rtt + jitter ms | $delay | $speed | $late% |"
        hs="" gs=""
    done
done
