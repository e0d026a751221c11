#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Usage: tools/install-deps.sh [build|test]
set -euo pipefail

mode=${1:-build}

packages=(
  cmake ninja-build pkg-config g++ ccache
  libsdl2-dev libtinyxml2-dev libfreeimage-dev libfreetype-dev liblua5.1-0-dev
  libogg-dev libtheora-dev libsndfile1-dev zlib1g-dev libx11-dev
  libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  fonts-dejavu-core
)
if [ "$mode" = test ]; then
  packages+=(clang-14 libclang-rt-14-dev llvm-14 lld-14 libgtest-dev libgmock-dev libbenchmark-dev
    sound-theme-freedesktop
    xvfb # a private X server: end-to-end runs in a real X11 window
    libxtst-dev # a player's input sent through that server (XTest)
    libxfixes-dev # bench/real_window.sh reads the cursor the server shows
    lightsoff) # its help figure is a real Theora video with a cropped 378x382 picture
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
