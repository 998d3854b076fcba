#!/usr/bin/env bash
# Builds ORVALA (Release), installs the VST3 into ~/.vst3 and the LV2 into ~/.lv2, then starts
# the Standalone application.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh build
build=build-release
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DORVALA_BUILD_TESTS=OFF -DORVALA_BUILD_BENCH=OFF
cmake --build "$build" --target ORVALA_VST3 ORVALA_LV2 ORVALA_Standalone -- -j"$(nproc)"

artefacts="$build/ORVALA_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/ORVALA.vst3" "$HOME/.lv2/ORVALA.lv2"
cp -r "$artefacts/VST3/ORVALA.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/ORVALA.lv2" "$HOME/.lv2/"
echo "Installed $HOME/.vst3/ORVALA.vst3 and $HOME/.lv2/ORVALA.lv2"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "error: no display (DISPLAY is not set): cannot start the ORVALA Standalone window." >&2
    echo "       The plug-ins are installed; start $artefacts/Standalone/ORVALA from a desktop session." >&2
    exit 1
fi
exec "$artefacts/Standalone/ORVALA"
