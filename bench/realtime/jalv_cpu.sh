#!/usr/bin/env bash
# What ORVALA costs a real-time host: hosts the built LV2 in jalv on a JACK dummy backend at
# 48 kHz, plays programme material into it with the transport rolling (the player client locates
# the transport to 0 and starts it, and the meter follows it), and prints the share of one core the
# plug-in takes at each period, net of the host's own cost, measured the same way with a
# pass-through plug-in built here.
#
# Each ORVALA run has a scratch HOME, so its constant log goes to a fresh
# $HOME/Documents/ORVALA/ConstLog.log (JUCE's documents folder on Linux: XDG_DOCUMENTS_DIR from
# ~/.config/user-dirs.dirs, else ~/Documents; the scratch HOME has neither). After the run the
# script checks that the log has rows with an integrated loudness value, one for at least every
# other measured second, prints what it found and fails when the plug-in did not measure.
#
#   bench/realtime/jalv_cpu.sh [--bundle DIR] [--seconds N] [--periods "64 256 1024"]
#
# --bundle   the ORVALA.lv2 bundle (default: the newest build*/ORVALA_artefacts/*/LV2/ORVALA.lv2)
# --seconds  how long each plug-in is measured at each period (default 60)
# --periods  the JACK periods (default "64 256 1024")
#
# The share is the processor time (user + system, all threads) of the jalv process over the
# measured seconds, after a few seconds of settling. The load average printed with each row is the
# 1-minute one at the end of that period's ORVALA run. Installs what it needs (jackd2, jalv, the LV2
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
unset ORVALA_CONSTANT_LOG_FOLDER # the log goes to the documents folder
ticks="$(getconf CLK_TCK)"

# Checks the constant log of one ORVALA run: prints the rows and those whose "IL" cell holds a
# loudness (a number above the -120 of nothing measured) to stderr, with the cycles the host
# missed meanwhile (JACK xruns: each moves the transport on past audio the meter never got, and
# measuring starts again from the next whole hop), and fails when fewer than one row for every
# other measured second has one.
check_measured() {
    local log="$1" period="$2" xruns="$3"
    if [ ! -s "$log" ]; then
        echo "period $period: ORVALA DID NOT MEASURE: no constant log at $log" >&2
        return 1
    fi
    awk -v need="$(( (seconds + 1) / 2 ))" -v period="$period" -v xruns="$xruns" '
        { sub(/\r$/, "") }
        /^Time \[/ { column = 0; n = split($0, cells, ";"); for (i = 1; i <= n; ++i) if (cells[i] == "IL") column = i; next }
        column > 0 && /^-?[0-9]+:[0-9][0-9]:[0-9][0-9]:[0-9][0-9][0-9];/ {
            ++rows; split($0, cells, ";")
            if (cells[column] ~ /^-?[0-9]+\.[0-9]$/ && cells[column] + 0 > -120) { ++measured; last = cells[column] }
        }
        END {
            printf "period %s: constant log has %d rows, %d with an IL value (last %s LUFS); needed %d; the host missed %d cycles\n", period, rows, measured, (measured ? last : "-"), need, xruns > "/dev/stderr"
            if (measured < need || measured < 1) {
                print "period " period ": ORVALA DID NOT MEASURE" (xruns > 0 ? " (with this many xruns the host transport keeps jumping: run again on a quieter machine)" : "") > "/dev/stderr"
                exit 1
            }
        }' "$log"
}

# The cycles the JACK server reported the hosted plug-in's client as not finished, so far.
missed_cycles() {
    grep -c "XRun: client = bench-plugin was not finished" "$work/jackd.log" 2>/dev/null || true
}

cpu_ticks() { # pid -> user + system ticks of the process (all its threads)
    awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Hosts one plug-in on the running server and prints its process's share of one core in percent.
# HOME, when given, is the home folder of the host.
measure() {
    local uri="$1" home="${2:-$HOME}" name="bench-plugin"
    HOME="$home" jalv -i -x -n "$name" "$uri" > "$work/jalv.log" 2>&1 &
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
printf '%-8s %16s %16s %16s %8s\n' "period" "host idle [%]" "ORVALA [%]" "ORVALA net [%]" "load"

failed=0
for period in $periods; do
    jackd --no-realtime -n "$server" -d dummy -r "$rate" -p "$period" > "$work/jackd.log" 2>&1 &
    jackd_pid=$!
    pids+=("$jackd_pid")
    for _ in $(seq 100); do
        jack_lsp > /dev/null 2>&1 && break
        sleep 0.1
    done

    idle="$(measure "$passthrough_uri")"
    rm -rf "$work/home"
    mkdir -p "$work/home"
    missed="$(missed_cycles)"
    ours="$(measure "$orvala_uri" "$work/home")"
    load="$(cut -d' ' -f1 /proc/loadavg)"
    check_measured "$work/home/Documents/ORVALA/ConstLog.log" "$period" "$(( $(missed_cycles) - missed ))" || failed=1
    printf '%-8s %16s %16s %16s %8s\n' "$period" "$idle" "$ours" "$(awk -v a="$ours" -v b="$idle" 'BEGIN { printf "%.2f", a - b }')" "$load"

    kill "$jackd_pid" 2>/dev/null || true
    wait "$jackd_pid" 2>/dev/null || true
done
printf 'load average after the runs: %s\n' "$(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: ORVALA net at most 0.5 % of one core at period 1024 and 3 % at 64, while it measures"
if [ "$failed" -ne 0 ]; then
    echo "FAILED: ORVALA did not measure in every run (see above); its figures mean nothing" >&2
    exit 1
fi
