#!/usr/bin/env bash
# Installs what is missing, builds an optimised game and the pack tool mkpak
# beside it, and starts the game on the demo folder resources/ (or on the
# folder given as argument: a resources folder, or one holding resources.pak).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh build

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --target tindervale mkpak
exec build/release/tindervale "$@"
