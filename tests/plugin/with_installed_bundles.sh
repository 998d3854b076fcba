#!/usr/bin/env bash
# Runs the plug-in tests the way they run after scripts/run.sh: copies of the bundles are
# installed in the user's folders (~/.vst3, ~/.lv2) of a throw-away home, and the tests must still
# load and read the bundles of the build under test.
#   with_installed_bundles.sh TEST_PROGRAM VST3_BUNDLE LV2_BUNDLE [gtest arguments...]
set -euo pipefail
program="$1"; vst3="$2"; lv2="$3"; shift 3

home="$(mktemp -d "${TMPDIR:-/tmp}/orvala-installed-home.XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.vst3" "$home/.lv2"
cp -r "$vst3" "$home/.vst3/"
cp -r "$lv2" "$home/.lv2/"

HOME="$home" "$program" "$@"
