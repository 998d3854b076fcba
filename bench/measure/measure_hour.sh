#!/usr/bin/env bash
# Measures a generated programme-like stereo 48 kHz file (one hour by default) with ORVALA's
# engine (orvala_measure_file) and with ffmpeg's ebur128 filter with true peak, in the same run,
# and prints both results, their differences, and for each the wall time and the user and system
# processor seconds (with the ratios ORVALA / ffmpeg, the machine's load before the runs and whether
# the goals are met: ORVALA's CPU at most 0.4 of ffmpeg's, its wall time at least 4 times faster).
#
#   bench/measure/measure_hour.sh [--program PATH] [--seconds N] [--profile NAME] [--keep] [--file WAV]
#
# --program  the measuring program (default: the newest build*/bench/measure/orvala_measure_file)
# --seconds  length of the generated file (default 3600)
# --profile  measurement profile (default "EBU R128 ('20)")
# --keep     keep the generated file and print its path
# --file     measure this file (kept from an earlier run) instead of generating one; --seconds
#            must then give its length
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/../programme.sh"
program=""
seconds=3600
profile="EBU R128 ('20)"
keep=0
given=""

while [ $# -gt 0 ]; do
    case "$1" in
        --program) program="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --profile) profile="$2"; shift 2 ;;
        --keep) keep=1; shift ;;
        --file) given="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

program="$(built_artefact orvala_measure_file orvala_measure_file "$program" "$root/build*/bench/measure/orvala_measure_file")" || exit 2
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 2; }

work="$(mktemp -d "${TMPDIR:-/tmp}/orvala-measure.XXXXXX")"
if [ "$keep" -eq 0 ]; then
    trap 'rm -rf "$work"' EXIT
fi
file="$work/programme.wav"

if [ -n "$given" ]; then
    file="$given"
else
    echo "generating ${seconds} s of stereo 48 kHz audio ..." >&2
    generate_programme "$seconds" "$file"
fi

cat "$file" > /dev/null # both readers start from the page cache

# Runs a command with the shell's timer; its standard output goes to $1, the timer's
# "wall user system" seconds (children included) to $2.
timed() {
    local out="$1" times="$2"
    shift 2
    local TIMEFORMAT='%R %U %S'
    { time "$@" > "$out" 2> "$out.err"; } 2> "$times"
}

load="$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"

echo "measuring with ORVALA ..." >&2
timed "$work/ours.json" "$work/ours.time" "$program" "$file" --profile "$profile" || { cat "$work/ours.json.err" >&2; exit 1; }
ours="$(cat "$work/ours.json")"

echo "measuring with ffmpeg ebur128 (peak=true) ..." >&2
timed "$work/theirs.txt" "$work/theirs.time" ffmpeg -hide_banner -nostats -i "$file" -af ebur128=peak=true:framelog=verbose -f null -
theirs="$(cat "$work/theirs.txt" "$work/theirs.txt.err")"

# The summary has one decimal; a second, untimed run reads the last frame's metadata (three).
echo "reading ffmpeg's results with three decimals ..." >&2
ffmpeg -hide_banner -nostats -loglevel error -i "$file" \
    -af "ebur128=peak=true:metadata=1:framelog=verbose,ametadata=mode=print:file=$work/ebur128.txt" -f null -
last_metadata() { grep "^lavfi.r128.$1=" "$work/ebur128.txt" | tail -n 1 | cut -d= -f2; }

json_number() { # key -> value (or null) from the one-line JSON
    sed -n "s/.*\"$1\":\(null\|-\{0,1\}[0-9.eE+-]*\).*/\1/p" <<< "$ours"
}
summary_value() { # label -> number from ffmpeg's summary
    sed -n "s/^ *$1: *\(-\{0,1\}[0-9.inf]*\).*/\1/p" <<< "$theirs" | tail -n 1
}

our_i="$(json_number integratedLUFS)"
our_lra="$(json_number loudnessRangeLU)"
our_tp="$(json_number maxTruePeakDBTP)"
our_wall="$(json_number wallSeconds)"
ff_i="$(last_metadata I)"
ff_lra="$(last_metadata LRA)"
ff_tp="$(awk -v p="$(last_metadata true_peak)" 'BEGIN { if (p > 0) printf "%.3f", 20 * log(p) / log(10); else print "-inf" }')"
[ -n "$ff_i" ] || ff_i="$(summary_value I)"
[ -n "$ff_lra" ] || ff_lra="$(summary_value LRA)"
read -r ours_wall ours_user ours_sys < "$work/ours.time"
read -r ff_wall ff_user ff_sys < "$work/theirs.time"

difference() {
    awk -v a="$1" -v b="$2" 'BEGIN { if (a == "null" || a == "" || b == "" || b == "-inf") print "n/a"; else printf "%+.3f", a - b }'
}

echo
echo "file: $file (${seconds} s, stereo, 48000 Hz, profile ${profile})"
printf '%-22s %12s %16s %12s\n' "" "ORVALA" "ffmpeg ebur128" "difference"
printf '%-22s %12s %16s %12s\n' "integrated [LUFS]" "$our_i" "$ff_i" "$(difference "$our_i" "$ff_i")"
printf '%-22s %12s %16s %12s\n' "loudness range [LU]" "$our_lra" "$ff_lra" "$(difference "$our_lra" "$ff_lra")"
printf '%-22s %12s %16s %12s\n' "true peak [dBTP]" "$our_tp" "$ff_tp" "$(difference "$our_tp" "$ff_tp")"
printf '%-22s %12s %16s %12s\n' "wall time [s]" "$ours_wall" "$ff_wall" "$(awk -v a="$ours_wall" -v b="$ff_wall" 'BEGIN { printf "%.2fx", a / b }')"
printf '%-22s %12s %16s %12s\n' "user CPU [s]" "$ours_user" "$ff_user" "$(awk -v a="$ours_user" -v b="$ff_user" 'BEGIN { printf "%.2fx", a / b }')"
printf '%-22s %12s %16s %12s\n' "system CPU [s]" "$ours_sys" "$ff_sys" "$(awk -v a="$ours_sys" -v b="$ff_sys" 'BEGIN { printf "%.2fx", a / b }')"
awk -v ow="$ours_wall" -v fw="$ff_wall" -v oc="$(awk -v u="$ours_user" -v s="$ours_sys" 'BEGIN { print u + s }')" \
    -v fc="$(awk -v u="$ff_user" -v s="$ff_sys" 'BEGIN { print u + s }')" -v w="$our_wall" -v s="$seconds" -v load="$load" 'BEGIN {
    printf "CPU (user + system): ORVALA %.2f s, ffmpeg %.2f s; ORVALA used %.2fx the CPU of ffmpeg\n", oc, fc, oc / fc
    printf "wall: ORVALA took %.2fx the time of ffmpeg (%.1fx as fast); ORVALA measured at %.0fx real time\n", ow / fw, fw / ow, s / w
    printf "load average before the runs: %s\n", load
    printf "goal (on a quiet machine): ORVALA CPU at most 0.40x that of ffmpeg (%s), wall at least 4x as fast (%s)\n",
        (oc / fc <= 0.40 ? "met" : "not met"), (fw / ow >= 4.0 ? "met" : "not met") }'
echo "ORVALA: $ours"
if [ "$keep" -eq 1 ]; then
    echo "kept: $file"
fi
