#!/usr/bin/env bash
# Fails when a file outside the allowed layers includes SDL, OpenGL or EGL
# headers.
set -euo pipefail
root=${1:?source root}
cd "$root"
allowed='^(app/PlatformLinux\.cpp|engine/window/.*|engine/render/.*|platform/audio/.*)$'
status=0
while IFS= read -r file; do
  if grep -qE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"](SDL|GL/|EGL/|GLES|KHR/)' "$file"; then
    if ! [[ "$file" =~ $allowed ]]; then
      echo "OS header included outside its layer: $file"
      status=1
    fi
  fi
done < <(find app engine scene quest script widgets minigames menus platform tools \
           -type f \( -name '*.cpp' -o -name '*.h' \) | sort)
exit $status
