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
# transport's headers, resends and heartbeats included). Last, the same
# game on rollback (the lobby's choice) at round trips of 0, 50, 150 and
# 250 ms plus the jitter: re-run ticks per second, corrections (the
# other's buttons not as guessed), the largest window and the worst
# frame, the worse of the two machines, and whether every tick both
# confirmed had the same digest. Run by hand; takes about thirteen minutes.
#
#   tools/net_bench.sh [build-dir] [ticks] [all|lockstep|rollback]
#                                   (default: build, 1000 ticks, both tables)
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build}"
ticks="${2:-1000}"
tables="${3:-all}"
case "$tables" in all | lockstep | rollback) ;; *) echo "net_bench: all, lockstep or rollback, not $tables" >&2; exit 2 ;; esac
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

started() {  # "delay rtt" from a "net started" line (on rollback too)
    sed -n 's/^net started: \(rollback window [0-9]*, \)\{0,1\}input delay \([0-9]*\), round trip \([0-9]*\) ms$/\2 \3/p' "$1"
}
sent() {  # bytes per second from a "net sent" line
    sed -n 's/^net sent [0-9]* bytes in [0-9.]* s: \([0-9]*\) bytes\/s$/\1/p' "$1"
}

[ "$tables" = rollback ] || echo "| Round trip (relay) | Lobby measured | Input delay chosen | Host sends | Guest sends |"
[ "$tables" = rollback ] || echo "|---|---|---|---|---|"
for rtt in 0 50 150; do
    [ "$tables" = rollback ] && break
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
[ "$tables" = rollback ] || echo
port=$((30000 + RANDOM % 20000))
[ "$tables" = rollback ] || echo "| Round trip | Input delay | Ticks per second | Late ticks |"
[ "$tables" = rollback ] || echo "|---|---|---|---|"
for rtt in 50 150; do
    [ "$tables" = rollback ] && break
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

figure() {  # one number of the "rollback:" line, after the words given
    sed -n "s/^rollback: .*$2\([0-9.]*\).*$/\1/p" "$1"
}
worse() { printf '%s\n%s\n' "$1" "$2" | sort -g | tail -1; }

# The confirmed ticks both machines report, and how many of them differ.
differing() {
    join <(sed -n 's/^confirmed \([0-9]*\) digest \(.*\)$/\1 \2/p' "$1" | sort) \
         <(sed -n 's/^confirmed \([0-9]*\) digest \(.*\)$/\1 \2/p' "$2" | sort) |
        awk '{ n++; if ($2 != $3) d++ } END { printf "%d of %d\n", d, n }'
}

[ "$tables" = lockstep ] && exit 0
# On rollback both steer busily, a new direction every 4 to 12 ticks, so
# the guesses are often wrong: the host after starting the game.
lively() {
    for i in $(seq 1 $((ticks / 6 + 50))); do
        printf '%d %s\n' $((4 + (i * 7) % 9)) "$(echo "0 2 4 6 0_2 2_4 4_6 6_0" | cut -d' ' -f$((1 + (i * 5) % 8)) | tr _ ' ')"
    done
}
{ printf '10 -\n2 13\n40 -\n3 8\n30 -\n3 8\n30 -\n3 8\n'; lively; } >"$work/host.script"
lively >"$work/guest.script"
echo
echo "| Round trip | Chosen | Re-run ticks per second | Corrections | Largest window | Worst frame | Confirmed ticks differing |"
echo "|---|---|---|---|---|---|---|"
for rtt in 0 50 150 250; do
    half=$((rtt / 2))
    port=$((port + 1))
    "$sim" --real-time --seed 7 --ticks "$ticks" --script "$work/host.script" --host "$port" \
        --machines 2 --confirmed-every 1 >"$work/h.out" 2>&1 &
    host=$!
    "$sim" --real-time --seed 7 --ticks "$ticks" --script "$work/guest.script" \
        --join "127.0.0.1:$port" --latency "$half:$((half + 10))" --confirmed-every 1 >"$work/g.out" 2>&1 || true
    wait "$host" || true
    chosen=$(sed -n 's/^net started: \([a-z ]*[0-9]*\),.*$/\1/p' "$work/h.out")
    if ! grep -q '^rollback: ' "$work/h.out" || ! grep -q '^rollback: ' "$work/g.out"; then
        echo "| $rtt + jitter ms | $chosen | - | - | - | - | - |"
        continue
    fi
    reruns=$(worse "$(figure "$work/h.out" 're-run (')" "$(figure "$work/g.out" 're-run (')")
    corr=$(worse "$(figure "$work/h.out" 'per second), ')" "$(figure "$work/g.out" 'per second), ')")
    win=$(worse "$(figure "$work/h.out" 'largest window ')" "$(figure "$work/g.out" 'largest window ')")
    frame=$(worse "$(figure "$work/h.out" 'worst frame ')" "$(figure "$work/g.out" 'worst frame ')")
    echo "| $rtt + jitter ms | $chosen | $reruns | $corr | $win | $frame us | $(differing "$work/h.out" "$work/g.out") |"
done
