#!/usr/bin/env bash
# Runs every fuzz target of a build tree for a bounded time each, starting
# from its seed corpus under tests/fuzz/corpus/<name>/ when there is one.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd) # absolute: each target runs from a scratch folder
seconds=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)

shopt -s nullglob
targets=("$build"/tests/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets."
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "Fuzzing $name for ${seconds}s"
  (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    > "$work/$name.log" 2>&1) || { tail -n 60 "$work/$name.log"; echo "Fuzz target $name failed"; exit 1; }
done
