#!/usr/bin/env bash
# Measures a generated programme-like stereo 48 kHz file (one hour by default) in the dropped-file
# window, with the window open (under xvfb-run when there is no display), and prints the window's
# file information, the wall time and the real-time factor.
#
#   bench/panels/file_meter_hour.sh [--program PATH] [--seconds N] [--file WAV]
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/../programme.sh"
program=""
seconds=3600
given=""

while [ $# -gt 0 ]; do
    case "$1" in
        --program) program="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --file) given="$2"; shift 2 ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

program="$(built_artefact orvala_bench_file_meter orvala_bench_file_meter "$program" "$root/build*/bench/panels/orvala_bench_file_meter")" || exit 2

work="$(mktemp -d "${TMPDIR:-/tmp}/orvala-file-meter.XXXXXX")"
trap 'rm -rf "$work"' EXIT
file="$work/programme.wav"
if [ -n "$given" ]; then
    file="$given"
else
    command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed" >&2; exit 2; }
    echo "generating ${seconds} s of stereo 48 kHz audio ..." >&2
    generate_programme "$seconds" "$file"
fi
cat "$file" > /dev/null # measured from the page cache

echo "load average before the run: $(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo unknown)"
if [ -n "${DISPLAY:-}" ]; then
    "$program" "$file"
else
    xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$file"
fi
