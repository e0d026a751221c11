#!/usr/bin/env bash
# Installs what is missing, builds an optimised game and starts it on the
# demo folder resources/ (or on the folder or pack given as argument).
set -euo pipefail
cd "$(dirname "$0")"

tools/install-deps.sh build

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/release --target tindervale
exec build/release/tindervale "$@"
