# Sourced by the benchmark scripts: generates the programme-like stereo 48 kHz material they
# measure.
#
#   generate_programme SECONDS FILE [FFMPEG OUTPUT OPTIONS...]
#
# Two decorrelated pink-noise channels whose level breathes by 6 dB (23 s period) and steps down
# by 2 dB every 4 minutes over four steps, a quiet passage of 15 s every 10 minutes, and a
# -12 dBFS tone burst of 2 s every 90 s for the peaks. The output options choose the format
# (24-bit PCM WAV when none are given).
generate_programme() {
    local seconds="$1" file="$2"
    shift 2
    local format=("$@")
    [ ${#format[@]} -gt 0 ] || format=(-c:a pcm_s24le)
    ffmpeg -hide_banner -loglevel error -y \
        -f lavfi -i "anoisesrc=d=${seconds}:c=pink:r=48000:a=0.2:s=11" \
        -f lavfi -i "anoisesrc=d=${seconds}:c=pink:r=48000:a=0.2:s=23" \
        -f lavfi -i "sine=f=997:r=48000:d=${seconds}" \
        -filter_complex "[0:a][1:a]amerge=inputs=2,volume='(0.75+0.25*sin(2*PI*t/23))*pow(10,-0.1*mod(floor(t/240),4))*if(lt(mod(t,600),15),0.1,1)':eval=frame[music];[2:a]volume='if(lt(mod(t,90),2),2,0)':eval=frame,pan=stereo|c0=c0|c1=c0[tones];[music][tones]amix=inputs=2:normalize=0" \
        "${format[@]}" "$file"
}

# Prints the newest of the built artefacts that the glob pattern(s) name, or fails with a line
# telling how to build it when there is none (or the one given is not there).
#
#   built_artefact WHAT HOW GIVEN PATTERN
#
# WHAT names it in the message, HOW is the build target, GIVEN is the path from the command line
# (empty: search). The test `-e` accepts files and bundle folders alike.
built_artefact() {
    local what="$1" how="$2" found="$3" pattern="$4"
    if [ -z "$found" ]; then
        # shellcheck disable=SC2086
        found="$(ls -td $pattern 2>/dev/null | head -n 1 || true)"
    fi
    if [ -z "$found" ] || [ ! -e "$found" ]; then
        echo "$what not found: build it (ninja $how) or pass its path" >&2
        return 2
    fi
    printf '%s\n' "$found"
}
