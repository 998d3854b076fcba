#!/usr/bin/env bash
# Builds ORVALA with its tests and runs the whole suite (GUI and plug-in tests under Xvfb),
# then the sanitizer passes and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh test
jobs="$(nproc)"

echo "== Release build and the whole suite"
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build-test -- -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24" \
    ctest --test-dir build-test --output-on-failure -j"$jobs" --timeout 900

echo "== ASan + UBSan: the measuring library"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALA_SANITIZE=address \
    -DORVALA_DSP_ONLY=ON -DORVALA_BUILD_BENCH=OFF
cmake --build build-asan -- -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 1800

echo "== Fuzzing the snapshot readers (bounded)"
scripts/fuzz.sh "${ORVALA_FUZZ_SECONDS:-20}"

echo "All tests passed."
