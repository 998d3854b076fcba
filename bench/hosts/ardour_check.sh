#!/usr/bin/env bash
# Meters a -23 LUFS tone with the built plug-in in Debian's Ardour, headless, and checks the
# constant log it writes, for the LV2 and for the VST3:
#   - rolling: the plug-in first on a track that plays a stereo 1 kHz tone at -23 LUFS, the
#     transport rolling for 15 s in real time: one row a second, each at IL and max. M -23.0;
#   - export: the first 20 s of the session exported (32-bit float, no dither): 20 such rows.
#
#   bench/hosts/ardour_check.sh [--lv2 BUNDLE] [--vst3 BUNDLE] [--measure PROGRAM]
#                               [--seconds N] [--export-seconds N] [--only lv2|vst3] [--keep]
#
# --lv2, --vst3     the bundles (default: the newest build*/ORVALA_artefacts/*/LV2/ORVALA.lv2
#                   and .../VST3/ORVALA.vst3)
# --measure         orvala_measure_file (default: the newest build*/bench/measure/...), which
#                   checks the generated tone and the exported file
# --seconds         length of the real-time roll (default 15)
# --export-seconds  length of the export (default 20)
# --only            check one format
# --keep            keep the scratch folder (session, logs, exports) and print its path
#
# Everything runs under a scratch HOME: Ardour's configuration (with the "None (Dummy)" backend
# shown), its plug-in caches and scan log, the VST3 folder ~/.vst3 and the documents folder whose
# "ORVALA/ConstLog.log" is the plug-in's default log. The session is made by recording from the
# dummy backend; its take files are then replaced with the tone. Each roll and each export runs
# in a fresh `ardour7-lua` process on a fresh copy of that session, with the log removed before.
# Needs Debian's `ardour` (ardour7-lua, ardour-vst3-scanner) and ffmpeg; prints PASS or FAIL per
# check and exits with 1 when any check fails, 2 when it cannot run.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$here/../programme.sh"
lv2=""
vst3=""
measure=""
seconds=15
export_seconds=20
only=""
keep=0

while [ $# -gt 0 ]; do
    case "$1" in
        --lv2) lv2="$2"; shift 2 ;;
        --vst3) vst3="$2"; shift 2 ;;
        --measure) measure="$2"; shift 2 ;;
        --seconds) seconds="$2"; shift 2 ;;
        --export-seconds) export_seconds="$2"; shift 2 ;;
        --only) only="$2"; shift 2 ;;
        --keep) keep=1; shift ;;
        *) echo "unknown argument: $1" >&2; exit 2 ;;
    esac
done

case "$only" in "" | lv2 | vst3) ;; *) echo "--only takes lv2 or vst3" >&2; exit 2 ;; esac
formats="lv2 vst3"
[ -z "$only" ] || formats="$only"

lua_tool="$(command -v ardour7-lua || true)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ -z "$lua_tool" ] || [ ! -x "$scanner" ]; then
    echo "Debian's Ardour 7 is not installed (ardour7-lua, $scanner): apt-get install ardour" >&2
    exit 2
fi
command -v ffmpeg >/dev/null || { echo "ffmpeg is not installed: apt-get install ffmpeg" >&2; exit 2; }
measure="$(built_artefact orvala_measure_file orvala_measure_file "$measure" "$root/build*/bench/measure/orvala_measure_file")" || exit 2
case " $formats " in *" lv2 "*)
    lv2="$(built_artefact ORVALA.lv2 ORVALA_LV2 "$lv2" "$root/build*/ORVALA_artefacts/*/LV2/ORVALA.lv2")" || exit 2 ;;
esac
case " $formats " in *" vst3 "*)
    vst3="$(built_artefact ORVALA.vst3 ORVALA_VST3 "$vst3" "$root/build*/ORVALA_artefacts/*/VST3/ORVALA.vst3")" || exit 2 ;;
esac

rate=48000
amplitude=0.0707946 # -23 dBFS peak, -26.0 dBFS RMS per channel: -23 LUFS in stereo at 1 kHz
record_seconds=$((export_seconds > seconds ? export_seconds + 2 : seconds + 2))
preset_id="0c7b9a51-2f64-4d38-8e21-7a5f3b9c1d02"
format_id="6f1d3c2a-5b7e-4c1a-9e0d-0a1b2c3d4e5f"
lua="$here/ardour_check.lua"

work="$(mktemp -d "${TMPDIR:-/tmp}/orvala-ardour.XXXXXX")"
tool_pid=""
cleanup() {
    if [ -n "$tool_pid" ]; then
        kill -- "-$tool_pid" 2>/dev/null || kill "$tool_pid" 2>/dev/null || true
        wait "$tool_pid" 2>/dev/null || true
    fi
    if [ "$keep" -eq 1 ]; then
        echo "kept: $work" >&2
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The scratch home: nothing of the user's own configuration, caches, plug-ins or documents.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
unset ORVALA_CONSTANT_LOG_FOLDER VST3_PATH
export LV2_PATH="$work/lv2"
config="$XDG_CONFIG_HOME/ardour7"
log="$HOME/Documents/ORVALA/ConstLog.log" # JUCE's documents folder without XDG user dirs
mkdir -p "$config/export" "$HOME/.vst3" "$LV2_PATH" "$work/logs"

cat > "$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
EOF
cat > "$config/export/orvala-check.format" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportFormatSpecification name="ORVALA check" id="$format_id" with-cue="false" with-toc="false" with-mp4chaps="false" command="" analyse="false" soundcloud-upload="false">
  <Encoding id="F_WAV" type="T_Sndfile" extension="wav" name="WAV" has-sample-format="true" channel-limit="256"/>
  <SampleRate rate="1"/>
  <SRCQuality quality="SRC_SincBest"/>
  <EncodingOptions>
    <Option name="sample-format" value="SF_Float"/>
    <Option name="dithering" value="D_None"/>
    <Option name="tag-metadata" value="false"/>
    <Option name="tag-support" value="false"/>
    <Option name="broadcast-info" value="false"/>
  </EncodingOptions>
  <Processing>
    <Normalize enabled="false" loudness="no" dbfs="0" lufs="-23" dbtp="-1"/>
    <Silence>
      <Start><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></Start>
      <End><Trim enabled="false"/><Add enabled="false"><Duration format="Timecode" hours="0" minutes="0" seconds="0" frames="0"/></Add></End>
    </Silence>
  </Processing>
</ExportFormatSpecification>
EOF
cat > "$config/export/orvala-check.preset" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="$preset_id" name="ORVALA check">
  <ExportFormat id="$format_id"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
EOF

# Runs the Lua tool under `timeout`, which leads a process group of its own (so that a time-out
# or the clean-up ends all of it), output into $work/logs/NAME.txt; fails with the output's tail
# when the tool fails or times out; returns the tool's status.
run_tool() {
    local name="$1" limit="$2"
    shift 2
    timeout -k 10 "$limit" "$lua_tool" "$lua" "$@" < /dev/null > "$work/logs/$name.txt" 2>&1 &
    tool_pid=$!
    local status=0
    wait "$tool_pid" || status=$?
    tool_pid=""
    if [ "$status" -ne 0 ]; then
        tail -n 15 "$work/logs/$name.txt" >&2
        [ "$status" -ne 124 ] || echo "ardour7-lua $1 timed out after $limit s" >&2
        return "$status"
    fi
}

# Ardour 7.3's Lua session tool at times corrupts its heap while it closes a session that has
# exported, and dies of SIGABRT or SIGSEGV: seen in 9 of 30 exports with no plug-in on the
# track at all, never under valgrind, so a race of Ardour's own. Runs the tool (arguments as
# run_tool's) on a fresh copy of the session with no log and no export, up to three times while
# it dies of a signal; `attempts` tells how many it took.
run_on_fresh_session() {
    local status
    for attempts in 1 2 3; do
        rm -rf "$work/run" "$HOME/Documents/ORVALA" "$work/export"
        cp -a "$work/check" "$work/run"
        mkdir -p "$work/export"
        status=0
        run_tool "$@" || status=$?
        if [ "$status" -le 128 ] || [ "$status" -eq 137 ] || [ "$attempts" -eq 3 ]; then
            return "$status"
        fi
        echo "ardour7-lua died of signal $((status - 128)); once more on a fresh copy" >&2
    done
}

# What a verdict says of a run that took more than one attempt.
attempts_text() { [ "$attempts" -eq 1 ] || echo " (attempt $attempts: Ardour died of a signal before)"; }

# A value of the tool's "check:" lines: the word after the given words.
tool_says() { sed -n "s/^check: $2 \([^ ]*\).*/\1/p" "$work/logs/$1.txt" | tail -n 1; }

json_number() { sed -n "s/.*\"$2\":\(null\|-\{0,1\}[0-9.eE+-]*\).*/\1/p" <<< "$1"; }

# The tone: stereo, 1 kHz, 48 kHz, 32-bit float, longer than the recorded region.
echo "generating the -23 LUFS tone ..." >&2
ffmpeg -hide_banner -loglevel error -y -f lavfi \
    -i "aevalsrc=${amplitude}*sin(2*PI*1000*t)|${amplitude}*sin(2*PI*1000*t):s=${rate}:d=$((record_seconds + 5))" \
    -c:a pcm_f32le -bitexact "$work/tone.wav"
tone="$("$measure" "$work/tone.wav" 2> /dev/null)"
tone_il="$(json_number "$tone" integratedLUFS)"
tone_line="tone: stereo 1 kHz, integrated $(printf '%.2f' "$tone_il") LUFS, max. momentary $(printf '%.2f' "$(json_number "$tone" maxMomentaryLUFS)") LUFS (orvala_measure_file)"
echo "$tone_line" >&2
awk -v v="$tone_il" 'BEGIN { exit !(v > -23.05 && v < -22.95) }' || { echo "the generated tone is not at -23 LUFS" >&2; exit 2; }

echo "recording ${record_seconds} s from the dummy backend ..." >&2
run_tool record $((record_seconds + 60)) record "$work/check" "$record_seconds" || { echo "could not make the session" >&2; exit 2; }
for channel in L:0 R:1; do
    take="$(find "$work/check/interchange" -path "*/audiofiles/*%${channel%:*}.wav" | head -n 1)"
    [ -n "$take" ] || { echo "the recording left no take file for channel ${channel%:*}" >&2; exit 2; }
    ffmpeg -hide_banner -loglevel error -y -i "$work/tone.wav" -af "pan=mono|c0=c${channel#*:}" \
        -c:a pcm_f32le -bitexact "$take"
done
rm -rf "$work/check/peaks"/*

# Each format's plug-in id, once it is where Ardour finds it.
plugin_id_lv2=""
plugin_id_vst3=""
scan_log="$config/plugin_metadata/scan_log"

if [ -n "$lv2" ]; then
    cp -a "$lv2" "$LV2_PATH/"
    plugin_id_lv2="$(sed -n 's/^<\([^>]*\)>$/\1/p' "$lv2/manifest.ttl" | head -n 1)"
fi
if [ -n "$vst3" ]; then
    # Keeping the time stamps: Ardour counts a cache older than the module as outdated.
    cp -a "$vst3" "$HOME/.vst3/"
    echo "scanning the VST3 with ardour-vst3-scanner ..." >&2
    if ! LD_LIBRARY_PATH="/usr/lib/ardour7${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" timeout 60 \
        "$scanner" "$HOME/.vst3/$(basename "$vst3")" > "$work/logs/vst3-scan.txt" 2>&1; then
        cat "$work/logs/vst3-scan.txt" >&2
        echo "ardour-vst3-scanner rejected the VST3" >&2
        exit 2
    fi
    plugin_id_vst3="$(sed -n 's/.*<VST3Info uid="\([0-9A-F]*\)".*/\1/p' "$XDG_CACHE_HOME"/ardour7/vst/*.v3i | head -n 1)"
    [ -n "$plugin_id_vst3" ] || { cat "$work/logs/vst3-scan.txt" >&2; echo "the scanner wrote no cache" >&2; exit 2; }
fi

results=()
failed=0
verdict() { # name, condition (0 = pass), details
    local outcome=PASS
    [ "$2" -eq 0 ] || { outcome=FAIL; failed=1; }
    results+=("$(printf '%-5s %-5s %s' "$outcome" "$1" "$3")")
    echo "${results[-1]}" >&2
}

# Reads a constant log: "rows first last in_order il maxm all_at_target" where in_order tells
# whether the rows follow each other by one second from 0 s, il and maxm are the last row's IL
# and max. M cells and all_at_target whether every row has both at -23.0.
read_log() {
    awk -F ';' -v rate="$rate" '
        { sub(/\r$/, "") }
        /^Time \[/ { for (i = 1; i <= NF; ++i) { if ($i == "IL") il = i; if ($i == "max. M") m = i } next }
        /^-?[0-9]+:[0-9][0-9]:[0-9][0-9]:[0-9][0-9][0-9];/ {
            if ($2 != rows * rate) order = 0
            if (rows == 0) first = $2 / rate
            last = $2 / rate
            lastIl = il ? $il : "?"; lastM = m ? $m : "?"
            if (lastIl != "-23.0" || lastM != "-23.0") target = 0
            ++rows
        }
        BEGIN { order = 1; target = 1; rows = 0; first = "-"; last = "-"; lastIl = "-"; lastM = "-" }
        END { print rows, first, last, (rows > 0 && order), lastIl, lastM, (rows > 0 && target) }' "$1"
}

# Checks the log that a run left against a number of rows: moves it aside into
# $work/logs/NAME.log and gives a verdict with what the run did ($3) in front.
check_log() {
    local name="$1" goal="$2" what="$3" text rows first last order il maxm target ok=1
    if [ -f "$log" ]; then
        mv "$log" "$work/logs/$name.log"
        read -r rows first last order il maxm target <<< "$(read_log "$work/logs/$name.log")"
        text="$rows rows"
        [ "$rows" -eq 0 ] || text+=" (${first} s .. ${last} s$([ "$order" -eq 1 ] || echo ', not one a second from 0 s'))"
        text+=", last row IL $il, max. M $maxm"
        [ "$rows" -eq 0 ] || [ "$target" -eq 1 ] || text+=", not every row at -23.0"
        [ "$rows" -eq "$goal" ] && [ "$order" -eq 1 ] && [ "$target" -eq 1 ] && ok=0
    else
        text="no log file"
    fi
    verdict "$label" "$ok" "$what: $text; goal $goal rows at IL and max. M -23.0"
}

for format in $formats; do
    case "$format" in lv2) id="$plugin_id_lv2" ;; *) id="$plugin_id_vst3" ;; esac
    label="${format^^}"

    echo "$label: rolling ${seconds} s in real time ..." >&2
    if run_on_fresh_session "$format-roll" $((seconds + 90)) roll "$work/run" "$format" "$id" "$seconds"; then
        stopped="$(tool_says "$format-roll" "stopped at")"
        check_log "$format-roll" $((${stopped:-0} / rate)) \
            "roll of $(awk -v s="${stopped:-0}" -v r="$rate" 'BEGIN { printf "%.2f", s / r }') s$(attempts_text)"
    else
        verdict "$label" 1 "roll: ardour7-lua failed (output above)"
    fi

    # Ardour's own scan, done when the roll's session started.
    if [ "$format" = vst3 ]; then
        grep -q "type=\"VST3\" path=\"$HOME/.vst3/$(basename "$vst3")\"[^>]*scan-result=\"0\"" "$scan_log" 2> /dev/null
    else
        grep -q "Bundle: file://$LV2_PATH/$(basename "$lv2")/" "$scan_log" 2> /dev/null
    fi && ok=0 || ok=1
    verdict "$label" "$ok" "Ardour's scan log lists the bundle under test as scanned without error"

    echo "$label: exporting ${export_seconds} s ..." >&2
    if run_on_fresh_session "$format-export" $((export_seconds + 90)) export "$work/run" "$format" "$id" "$export_seconds" "$work/export" "$preset_id"; then
        exported="$(find "$work/export" -name '*.wav' | head -n 1)"
        audio="no file"
        if [ -n "$exported" ]; then
            measured="$("$measure" "$exported" 2> /dev/null || true)"
            audio="$(printf 'file of %.2f s at IL %.2f LUFS' "$(json_number "$measured" seconds)" "$(json_number "$measured" integratedLUFS)" 2> /dev/null || echo 'unreadable file')"
        fi
        check_log "$format-export" "$export_seconds" "export of ${export_seconds} s ($audio)$(attempts_text)"
    else
        verdict "$label" 1 "export: ardour7-lua failed (output above)"
    fi
done

echo "Ardour $("$lua_tool" --version 2> /dev/null | head -n 1 | sed 's/^[^0-9]*//'), \"None (Dummy)\" backend at ${rate} Hz / 1024; the plug-in's log: \$HOME/Documents/ORVALA/ConstLog.log"
echo "$tone_line"
printf '%s\n' "${results[@]}"
[ "$keep" -eq 0 ] || echo "logs: $work/logs"
exit "$failed"
