#!/usr/bin/env bash
# Installs what is missing, builds, and runs the game on the sample game folder.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build
cmake --build build -j"$(nproc)" --target tvk
cd game
exec ../build/bin/tvk "$@"
