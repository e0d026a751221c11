#!/usr/bin/env bash
# The include-direction check on a tree made to break it: it must fail and
# name each include against the layers (the engine reaching the game, a
# service reaching the engine, the model reaching a window, a puzzle
# reaching a menu and a window), and leave alone the game's frame and the
# includes of the layers below.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
if out=$("$here/check-os-headers.sh" "$here/data/include-direction"); then
  echo "the check passed a tree with upward includes"
  exit 1
fi
echo "$out"
expect() { grep -qF "$1" <<<"$out" || { echo "not named: $1"; exit 1; }; }
expect 'engine/ReachesUp.cpp: #include "scene/GameBoard.h"'
expect 'app/Service.cpp: #include "engine/Surface.h"'
expect 'quest/ReachesWindow.cpp: #include "widgets/WidgetManager.h"'
expect 'minigames/ReachesMenu.cpp: #include "menus/WidgetMainMenu.h"'
expect 'minigames/ReachesMenu.cpp: #include "widgets/BaseGUI.h"'
if grep -qE 'EntryPoint|LMap|QUItemManager' <<<"$out"; then
  echo "an allowed include was refused"; exit 1
fi
[[ $(wc -l <<<"$out") -eq 5 ]] || { echo "more refused than expected"; exit 1; }
exit 0
