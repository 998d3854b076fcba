#!/usr/bin/env bash
# on_own_display.sh "<Xvfb options>" <program> [arguments...]
# Runs the program on an Xvfb server of its own, started with the given options (e.g. without an
# extension) on a display number the server picks itself, and stops the server afterwards.
set -euo pipefail
options=$1
shift

number_file=$(mktemp)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -f "$number_file"' EXIT
# shellcheck disable=SC2086 # the options are words of their own
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 $options 3>"$number_file" 2>/dev/null &
server=$!
for _ in $(seq 1 300); do
    [ -s "$number_file" ] && break
    kill -0 "$server" 2>/dev/null || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$number_file" ] || { echo "Xvfb gave no display number" >&2; exit 1; }
DISPLAY=":$(head -n 1 "$number_file")" "$@"
