#!/usr/bin/env bash
# What ORVALA costs a real-time host: hosts the built LV2 in jalv on a JACK dummy backend at
# 48 kHz, plays programme material into it with the transport rolling (the meter measures), and
# prints the share of one core the plug-in takes at each period, net of the host's own cost,
# measured the same way with a pass-through plug-in built here.
#
#   bench/realtime/jalv_cpu.sh [--bundle DIR] [--seconds N] [--periods "64 256 1024"]
#
# --bundle   the ORVALA.lv2 bundle (default: the newest build*/ORVALA_artefacts/*/LV2/ORVALA.lv2)
# --seconds  how long each plug-in is measured at each period (default 60)
# --periods  the JACK periods (default "64 256 1024")
#
# The share is the processor time (user + system, all threads) of the jalv process over the
# measured seconds, after a few seconds of settling. Installs what it needs (jackd2, jalv, the LV2
# and JACK headers) when run, and starts a JACK server of its own name, so it leaves other JACK
# servers alone.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/../programme.sh"
bundle=""
seconds=60
periods="64 256 1024"
settle=5
rate=48000

while [ $# -gt 0 ]; do
    case "$1" in
        --bundle) bundle="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --periods) periods="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

bundle="$(built_artefact ORVALA.lv2 ORVALA_LV2 "$bundle" "$root/build*/ORVALA_artefacts/*/LV2/ORVALA.lv2")" || exit 2

"$root/scripts/deps.sh" realtime-bench

work="$(mktemp -d "${TMPDIR:-/tmp}/orvala-realtime.XXXXXX")"
server="orvala-bench-$$"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# The helpers: the pass-through bundle and the programme player.
mkdir -p "$work/lv2/passthrough.lv2"
cp "$here"/passthrough.lv2/*.ttl "$work/lv2/passthrough.lv2/"
g++ -O2 -shared -fPIC -o "$work/lv2/passthrough.lv2/passthrough.so" "$here/passthrough.lv2/passthrough.cpp"
g++ -O2 -o "$work/player" "$here/ProgrammePlayer.cpp" -ljack -lpthread
ln -s "$(cd "$bundle" && pwd)" "$work/lv2/ORVALA.lv2"

echo "generating ${seconds} s of programme ..." >&2
generate_programme "$((seconds + settle))" "$work/programme.raw" -f f32le -c:a pcm_f32le

orvala_uri="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$bundle/manifest.ttl" | head -n 1)"
passthrough_uri="https://orvala.audio/bench/passthrough"
export JACK_DEFAULT_SERVER="$server"
export LV2_PATH="$work/lv2"
ticks="$(getconf CLK_TCK)"

cpu_ticks() { # pid -> user + system ticks of the process (all its threads)
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Hosts one plug-in on the running server and prints its process's share of one core in percent.
measure() {
    local uri="$1" name="bench-plugin"
    jalv -i -x -n "$name" "$uri" > "$work/jalv.log" 2>&1 &
    local jalv_pid=$!
    pids+=("$jalv_pid")

    for _ in $(seq 100); do
        jack_lsp 2>/dev/null | grep -q "^$name:audio_in_2$" && break
        sleep 0.1
    done
    jack_lsp 2>/dev/null | grep -q "^$name:audio_in_2$" || { cat "$work/jalv.log" >&2; echo "jalv did not start $uri" >&2; exit 1; }

    "$work/player" "$work/programme.raw" "$name:audio_in_1" "$name:audio_in_2" &
    local player_pid=$!
    pids+=("$player_pid")

    sleep "$settle"
    local t0 c0 t1 c1
    t0="$(date +%s.%N)"; c0="$(cpu_ticks "$jalv_pid")"
    sleep "$seconds"
    t1="$(date +%s.%N)"; c1="$(cpu_ticks "$jalv_pid")"

    kill "$player_pid" "$jalv_pid" 2>/dev/null || true
    wait "$player_pid" 2>/dev/null || true
    wait "$jalv_pid" 2>/dev/null || true
    awk -v a="$c0" -v b="$c1" -v t="$ticks" -v s0="$t0" -v s1="$t1" 'BEGIN { printf "%.2f", 100 * (b - a) / t / (s1 - s0) }'
}

printf 'load average before the runs: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-8s %16s %16s %16s\n' "period" "host idle [%]" "ORVALA [%]" "ORVALA net [%]"

for period in $periods; do
    jackd --no-realtime -n "$server" -d dummy -r "$rate" -p "$period" > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    pids+=("$jackd_pid")
    for _ in $(seq 100); do
        jack_lsp > /dev/null 2>&1 && break
        sleep 0.1
    done

    idle="$(measure "$passthrough_uri")"
    ours="$(measure "$orvala_uri")"
    printf '%-8s %16s %16s %16s\n' "$period" "$idle" "$ours" "$(awk -v a="$ours" -v b="$idle" 'BEGIN { printf "%.2f", a - b }')"

    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
done
printf 'load average after the runs: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: ORVALA net at most 1 % of one core at period 1024 and 3 % at 64"
