#!/bin/bash
# Builds the event sound layer's benchmark without sanitizers (Release, in
# build-bench or SOUND_BENCH_BUILD) and runs it.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SOUND_BENCH_BUILD:-$root/build-bench}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTVK_SANITIZE=OFF -DTVK_TESTS=OFF > /dev/null
cmake --build "$build" --target soundevents_bench -j3 > /dev/null
"$build/bin/soundevents_bench"
