#!/bin/bash
# Times each bench/scripts/*.nut with a Release sq against the matching .lua
# under lua5.4 and prints per-benchmark times, ratios and the total ratio.
# Times are CPU seconds (user + system). Each pair runs BENCH_REPEAT times
# (default 5), sq and lua alternating, and the fastest run of each counts, so
# that load from other processes on the machine disturbs the comparison as
# little as possible.
# SQ_BENCH_BUILD chooses the build folder (default build-bench);
# CMAKE_BUILD_PARALLEL_LEVEL limits the build jobs (default: all processors).
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${SQ_BENCH_BUILD:-$root/build-bench}
repeat=${BENCH_REPEAT:-5}
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTVK_SANITIZE=OFF -DTVK_TESTS=OFF > /dev/null
cmake --build "$build" --target sq -j"${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" > /dev/null
sq=$build/bin/sq
# CPU seconds (user + system) of one run of the given command.
cpu_time() {
    local TIMEFORMAT='%U %S' t
    t=$( { time "$@" > /dev/null; } 2>&1 )
    echo "$t" | awk '{ print $1 + $2 }'
}
min() { echo "$1 $2" | awk '{ print ($1 < $2) ? $1 : $2 }'; }
total_sq=0
total_lua=0
printf "%-12s %10s %10s %8s\n" benchmark sq lua5.4 ratio
for nut in "$root"/bench/scripts/*.nut; do
    name=$(basename "$nut" .nut)
    lua=${nut%.nut}.lua
    [ -f "$lua" ] || continue
    s=999; l=999
    for ((n = 0; n < repeat; n++)); do
        s=$(min "$s" "$(cpu_time "$sq" "$nut")")
        l=$(min "$l" "$(cpu_time lua5.4 "$lua")")
    done
    total_sq=$(echo "$total_sq + $s" | bc -l); total_lua=$(echo "$total_lua + $l" | bc -l)
    printf "%-12s %10.3f %10.3f %8.2f\n" "$name" "$s" "$l" "$(echo "$s / $l" | bc -l)"
done
printf "%-12s %10.3f %10.3f %8.2f\n" total "$total_sq" "$total_lua" "$(echo "$total_sq / $total_lua" | bc -l)"
