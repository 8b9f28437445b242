#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers, and runs
# every test. Starts a virtual display for the tests that open a window.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -DTVK_SANITIZE=ON -DTVK_TESTS=ON
cmake --build build -j"$jobs"

xvfb_pid=""
cleanup() { [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -z "${DISPLAY:-}" ]; then
  display=":$((90 + RANDOM % 100))"
  Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY="$display"
  sleep 1
fi

# No dialog may wait for a person during a test run.
export TVK_NO_DIALOGS=1
# Mesa and SDL keep allocations until exit that are not ours to free.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
ctest --test-dir build --output-on-failure -j"$jobs"
