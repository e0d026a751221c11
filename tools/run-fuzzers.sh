#!/usr/bin/env bash
# Runs every fuzz target of a build tree for a bounded time each, starting
# from its seed corpus under tests/fuzz/corpus/<name>/ when there is one.
# Targets run side by side, FUZZ_JOBS at a time (one per processor unless
# set); each is single-threaded and keeps its own corpus and log.
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd) # absolute: each target runs from a scratch folder
seconds=${2:-5}
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=${FUZZ_JOBS:-$(nproc)}
[ "$jobs" -ge 1 ] || jobs=1

shopt -s nullglob
targets=("$build"/tests/fuzz/fuzz_*)
if [ ${#targets[@]} -eq 0 ]; then
  echo "No fuzz targets."
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 "$corpus" \
    > "$work/$name.log" 2>&1) && return 0
  # One block per failed target, so that failures running side by side do
  # not interleave.
  { tail -n 60 "$work/$name.log"; echo "Fuzz target $name failed"; } > "$work/$name.failed"
  cat "$work/$name.failed"
  return 1
}

failed=0
running=0
for target in "${targets[@]}"; do
  [ -x "$target" ] || continue
  if [ "$running" -ge "$jobs" ]; then
    wait -n || failed=1
    running=$((running - 1))
  fi
  echo "Fuzzing $(basename "$target") for ${seconds}s"
  fuzz_one "$target" &
  running=$((running + 1))
done
while [ "$running" -gt 0 ]; do
  wait -n || failed=1
  running=$((running - 1))
done
exit "$failed"
