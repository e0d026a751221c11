#!/usr/bin/env bash
# Fails when a file includes a header it must not see:
# - SDL, OpenGL or EGL headers outside the layers that talk to the system
#   (the platform layer, the window, the renderer and the audio device);
# - a header of a layer its folder may not use: the table of the layers and
#   the includes each folder may make is tools/include-table.sh's (the
#   stand-ins and the services include neither the engine nor the game, the
#   engine reaches the game only through engine/EnginePort.h, the model no
#   window, and so on up to the game's frame, which may include them all).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=${1:?source root}
cd "$root"
allowed='^(app/PlatformLinux\.cpp|engine/window/.*|engine/render/.*|platform/audio/.*)$'
status=0
while IFS= read -r file; do
  if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|GL/|EGL/|GLES|KHR/|X11/)' "$file"; then
    if ! [[ "$file" =~ $allowed ]]; then
      echo "OS header included outside its layer: $file"
      status=1
    fi
  fi
done < <(find app engine scene quest script widgets minigames menus game platform tools \
           -type f \( -name '*.cpp' -o -name '*.h' \) 2>/dev/null | sort)
"$here/../tools/include-table.sh" --check "$root" || status=1
exit $status
