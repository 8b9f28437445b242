#!/bin/bash
# Times each bench/scripts/*.nut with a Release sq against the matching .lua
# under lua5.4 and prints per-benchmark times, ratios and the total ratio.
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTVK_SANITIZE=OFF -DTVK_TESTS=OFF > /dev/null
cmake --build "$build" --target sq -j"$(nproc)" > /dev/null
sq=$build/bin/sq
now() { date +%s.%N; }
total_sq=0
total_lua=0
printf "%-12s %10s %10s %8s\n" benchmark sq lua5.4 ratio
for nut in "$root"/bench/scripts/*.nut; do
    name=$(basename "$nut" .nut)
    lua=${nut%.nut}.lua
    [ -f "$lua" ] || continue
    t0=$(now); "$sq" "$nut" > /dev/null; t1=$(now)
    "lua5.4" "$lua" > /dev/null; t2=$(now)
    s=$(echo "$t1 - $t0" | bc -l); l=$(echo "$t2 - $t1" | bc -l)
    total_sq=$(echo "$total_sq + $s" | bc -l); total_lua=$(echo "$total_lua + $l" | bc -l)
    printf "%-12s %10.3f %10.3f %8.2f\n" "$name" "$s" "$l" "$(echo "$s / $l" | bc -l)"
done
printf "%-12s %10.3f %10.3f %8.2f\n" total "$total_sq" "$total_lua" "$(echo "$total_sq / $total_lua" | bc -l)"
