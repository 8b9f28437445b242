#!/usr/bin/env bash
# Installs what is missing, builds the optimised game and its crash reporter
# in build-release/ (a tree of its own: never the sanitizer build of
# test.sh), and runs the game on the sample game folder.
# CMAKE_BUILD_PARALLEL_LEVEL, when set, limits the build jobs (default: one
# per processor).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
# Ninja schedules the jobs of the whole tree at once and starts each with
# less work than make; a tree made before keeps the generator it was made with.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Ninja}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTVK_SANITIZE=OFF -DTVK_TESTS=OFF
cmake --build build-release --target tvk reporter imagedecoder
cd game
exec ../build-release/bin/tvk "$@"
