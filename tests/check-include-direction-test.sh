#!/usr/bin/env bash
# The include-direction check on a tree made to break it: it must fail, name
# the engine file that includes the game and the service that includes the
# engine, and leave the game's frame alone.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if out=$("$here/check-os-headers.sh" "$here/data/include-direction"); then
  echo "the check passed a tree with upward includes"
  exit 1
fi
echo "$out"
grep -q 'engine/ReachesUp.cpp: #include "scene/GameBoard.h"' <<<"$out" || { echo "engine file not named"; exit 1; }
grep -q 'app/Service.cpp: #include "engine/Surface.h"' <<<"$out" || { echo "service file not named"; exit 1; }
if grep -q 'EntryPoint' <<<"$out"; then echo "the game's frame was refused"; exit 1; fi
exit 0
