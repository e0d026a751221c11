#!/usr/bin/env bash
# Fails when a file includes a header it must not see:
# - SDL, OpenGL or EGL headers outside the layers that talk to the system
#   (the platform layer, the window, the renderer and the audio device);
# - a header of a higher layer: the stand-ins (platform/) and the
#   application services (app/ but the game's frame) include neither the
#   engine nor the game, and the engine includes nothing of the game (it
#   reaches the game through engine/EngineHost.h). The game's frame files of
#   app/ are those of TV_GAME_FRAME_SOURCES in CMakeLists.txt.
set -euo pipefail
root=${1:?source root}
cd "$root"
allowed='^(app/PlatformLinux\.cpp|engine/window/.*|engine/render/.*|platform/audio/.*)$'
game_frame='app/(BaseResources|EntryPoint|FontLoading|GameEngineHost|Loader|MainLoader|SurfaceCache|SharedResources|main)\.(h|cpp)'
game="(scene|quest|script|widgets|minigames|menus)/.*|$game_frame"
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*"'
status=0
while IFS= read -r file; do
  if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|GL/|EGL/|GLES|KHR/)' "$file"; then
    if ! [[ "$file" =~ $allowed ]]; then
      echo "OS header included outside its layer: $file"
      status=1
    fi
  fi
  forbidden=
  if [[ "$file" =~ ^platform/ ]] || { [[ "$file" =~ ^app/ ]] && ! [[ "$file" =~ ^$game_frame$ ]]; }; then
    forbidden="engine/.*|$game"
  elif [[ "$file" =~ ^engine/ ]]; then
    forbidden="$game"
  fi
  if [[ -n "$forbidden" ]]; then
    while IFS= read -r line; do
      echo "Include of a higher layer: $file: $line"
      status=1
    done < <(grep -E "$include($forbidden)\"" "$file" || true)
  fi
done < <(find app engine scene quest script widgets minigames menus platform tools \
           -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
exit $status
