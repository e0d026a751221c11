#!/usr/bin/env bash
# The program's folders as layers, and the #include lines between them.
#
#   tools/include-table.sh [--all] [root]   prints the table of #include lines
#       from each folder of the game to each other one (--all: every folder)
#   tools/include-table.sh --check [root]   prints every include that points
#       against the layers below and fails when there is one (there is no
#       list of exceptions)
#
# A folder may include its own headers and those of the folders listed for
# it in `allowed` (the layers below it, and its neighbour in the same
# layer); docs/layers.md explains the layers. Only project headers count:
# an include "folder/File.h" whose first component is one of the folders.
set -euo pipefail

mode=table
all=0
while [[ $# -gt 0 && $1 == --* ]]; do
  case $1 in
    --check) mode=check ;;
    --all) all=1 ;;
    *) echo "usage: $0 [--check|--all] [root]" >&2; exit 2 ;;
  esac
  shift
done
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

# Bottom to top. platform/ holds the stand-ins of the closed libraries, app/
# the application services, engine/ the 2D engine; then the game's layers:
# scene -> model (quest/) -> interface (widgets/, menus/) beside the puzzles
# (minigames/) -> game (game/, script/: the wiring and the Lua bindings).
below_scene='engine app platform'
declare -A allowed=(
  [platform]='platform'
  [app]='app platform'
  [engine]='engine app platform'
  [scene]="scene $below_scene"
  [quest]="quest scene $below_scene"
  [widgets]="widgets menus quest scene $below_scene"
  [menus]="menus widgets quest scene $below_scene"
  [minigames]="minigames quest scene $below_scene"
  [script]="script game widgets menus minigames quest scene $below_scene"
  [game]="game script widgets menus minigames quest scene $below_scene"
  [tools]="tools game script widgets menus minigames quest scene $below_scene"
)
folders=(platform app engine scene quest widgets menus minigames script game tools)
game_half=(scene quest script widgets minigames menus game)

is_folder() {
  local f
  for f in "${folders[@]}"; do [[ $f == "$1" ]] && return 0; done
  return 1
}

# "file<TAB>header<TAB>the include line" for every project include.
edges() {
  local dirs=() f
  for f in "${folders[@]}"; do [[ -d $f ]] && dirs+=("$f"); done
  [[ ${#dirs[@]} -gt 0 ]] || return 0
  find "${dirs[@]}" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    xargs -0 -r grep -HE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"[^"/]+/' |
    sed -E 's/^([^:]+):(.*"([^"]+)".*)$/\1\t\3\t\2/'
}

if [[ $mode == table ]]; then
  if [[ $all == 1 ]]; then shown=("${folders[@]}"); else shown=("${game_half[@]}"); fi
  declare -A count=()
  while IFS=$'\t' read -r file header _; do
    from=${file%%/*} to=${header%%/*}
    is_folder "$to" || continue
    count[$from,$to]=$(( ${count[$from,$to]:-0} + 1 ))
  done < <(edges)
  printf '| from \\ to |'
  for to in "${shown[@]}"; do printf ' %s |' "$to"; done
  printf '\n|---|'
  for to in "${shown[@]}"; do printf -- '---|'; done
  printf '\n'
  for from in "${shown[@]}"; do
    printf '| %s |' "$from"
    for to in "${shown[@]}"; do
      if [[ $from == "$to" ]]; then printf ' - |'; continue; fi
      n=${count[$from,$to]:-0}
      # A cell against the layers is starred when it is not empty.
      if [[ $n -gt 0 && " ${allowed[$from]} " != *" $to "* ]]; then printf ' %s* |' "$n"; else printf ' %s |' "$n"; fi
    done
    printf '\n'
  done
  echo "(* includes against the layers)"
  exit 0
fi

status=0
while IFS=$'\t' read -r file header line; do
  from=${file%%/*} to=${header%%/*}
  is_folder "$to" || continue
  [[ " ${allowed[$from]} " == *" $to "* ]] && continue
  echo "Include against the layers: $file: $line"
  status=1
done < <(edges)
exit $status
