#!/usr/bin/env bash
# Builds ORVALA with its tests and runs the whole suite (GUI and plug-in tests under Xvfb),
# then an ASan+UBSan pass, a TSan pass of the threaded tests and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"
# A one-off checkout (CI) sets ORVALA_DISCARD_BUILDS=1: each pass's build folder goes once the
# pass is green, so the run needs room for one pass at a time. A failed pass keeps its folder.
discard_when_done() {
    if [ "${ORVALA_DISCARD_BUILDS:-0}" = 1 ]; then rm -rf "$1"; fi
}
xvfb=(xvfb-run -a -s "-screen 0 1280x1024x24")

echo "== Release build and the whole suite"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALA_WERROR=ON
cmake --build build-test -- -j"$jobs"
"${xvfb[@]}" ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 900
discard_when_done build-test

echo "== ASan + UBSan: every test program but the plug-in loader"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALA_SANITIZE=address \
    -DORVALA_BUILD_PLUGIN=OFF -DORVALA_WERROR=ON
cmake --build build-asan -- -j"$jobs"
ASAN_OPTIONS=detect_leaks=1 "${xvfb[@]}" \
    ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1800
discard_when_done build-asan

echo "== TSan: the tests that run threads"
tsan_targets=(orvala_tests_dsp_framework orvala_tests_dsp_metering orvala_tests_engine_base orvala_tests_engine
              orvala_tests_engine_offline orvala_tests_engine_units orvala_tests_profiles orvala_tests_ui_toolkit_base
              orvala_tests_ui_events orvala_tests_ui_toolkit orvala_tests_ui_views orvala_tests_ui_history
              orvala_tests_ui_controllers orvala_tests_panels orvala_tests_editor orvala_tests_editor_renderer
              orvala_tests_plugin_entry)
cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALA_SANITIZE=thread \
    -DORVALA_BUILD_PLUGIN=OFF -DORVALA_BUILD_BENCH=OFF -DORVALA_WERROR=ON
cmake --build build-tsan --target "${tsan_targets[@]}" -- -j"$jobs"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "${xvfb[@]}" \
    ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 1800 \
    -R 'Threaded|LayerRepaintAreas|ScrollImage|ControllersWindow|VectorTableTest|ChannelLayout|ConstantLogger|ReportGenerator|LogDataProviders|EngineLogAndReport|ProfileManager|FileFeeder|SessionFile|FileMeasuringThread|FileMeterComponent|XdgDesktopServices|AudioSetupPage|EditorSetupExport|ConnectionChanges|FlushMeasures|NonFiniteAndHuge|TwentyFourHourLimit|EveryOfferedLayout|ResetWhileTheTransportRolls|RealTimeBlocksShorterThanPrepared|BlockHandOff|HistoryPanel|EditorEndToEnd|PluginMessageThreadSlack|HostFacingEditor|ForcedOpenGL|AutomaticRenderer'
discard_when_done build-tsan

echo "== Fuzzing the readers of stored bytes (bounded)"
scripts/fuzz.sh "${ORVALA_FUZZ_SECONDS:-20}"

echo "All tests passed."
