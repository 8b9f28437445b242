#!/usr/bin/env bash
# Installs what is missing, builds everything with the sanitizers in the test
# tree build/, and runs every test there. The test tree needs nothing from
# here: it starts its own virtual display, gives each test a per-user folder
# of its own and checks for leaks (see tests/CMakeLists.txt), so ctest alone
# in build/ does the same.
# CMAKE_BUILD_PARALLEL_LEVEL and CTEST_PARALLEL_LEVEL, when set, limit the
# jobs (default: one per processor).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
# Ninja schedules the jobs of the whole tree at once and starts each with
# less work than make; a tree made before keeps the generator it was made with.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$CMAKE_BUILD_PARALLEL_LEVEL}"
cmake -S . -B build -DTVK_SANITIZE=ON -DTVK_TESTS=ON
cmake --build build
ctest --test-dir build --output-on-failure
