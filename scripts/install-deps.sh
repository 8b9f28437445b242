#!/usr/bin/env bash
# Installs every Debian package the project needs to build, run and test.
# Idempotent: installs only what is missing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ make pkg-config
  mold ccache           # optional speed-ups: a fast linker, a compiler cache
  libgtest-dev libgmock-dev
  libsdl2-dev
  libtinyxml-dev
  libdevil-dev
  libseccomp-dev        # the image decoder's system-call filter
  libglew-dev libglu1-mesa-dev libgl-dev libgl1-mesa-dri
  libfreetype-dev fonts-dejavu-core
  libopenal-dev libsndfile1-dev
  xvfb xauth
  libx11-dev libxfixes-dev  # the cursor tests read back the pointer the display shows
  lua5.4
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
