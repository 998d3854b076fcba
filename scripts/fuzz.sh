#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time.
#   scripts/fuzz.sh [seconds per target, default 60]
# Finds are written to build-fuzz/findings/<target>/ and make the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build=build-fuzz
# The libraries are instrumented too, so the fuzzer sees coverage inside the code it feeds.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined" \
    -DORVALA_FUZZ=ON -DORVALA_DSP_ONLY=ON -DORVALA_BUILD_TESTS=OFF -DORVALA_BUILD_BENCH=OFF >/dev/null
ninja -C "$build" $(ninja -C "$build" -t targets all | grep -oE '^fuzz_[A-Za-z0-9_]+' | sort -u) >/dev/null
status=0
for program in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$program" ] || continue
    name=$(basename "$program")
    corpus="$build/corpus/$name"; findings="$build/findings/$name"
    mkdir -p "$corpus" "$findings"
    echo "== $name (${seconds}s)"
    if ! "$program" "$corpus" -max_total_time="$seconds" -artifact_prefix="$findings/" -print_final_stats=0 2>"$build/$name.log"; then
        echo "   FOUND a failure: see $build/$name.log and $findings/"
        status=1
    fi
done
exit $status
