#!/usr/bin/env bash
# Runs every fuzz target of a build tree for a bounded time each, starting
# from its seed corpus under tests/fuzz/corpus/<name>/ when there is one.
# Targets run side by side, FUZZ_JOBS at a time (one per processor unless
# set); each is single-threaded and keeps its own corpus and log.
# An input that fails is kept under $FUZZ_ARTIFACTS (the build folder's
# fuzz-artifacts/ unless set), and when FUZZ_FAILURES names a file, each
# failure's essentials (the target, the sanitizer's summary, the input) are
# added to it, so that a run whose output is cut still tells what failed.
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
artifacts=${FUZZ_ARTIFACTS:-$build/fuzz-artifacts}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fuzz_one() {
  local target=$1 name corpus seeds
  name=$(basename "$target")
  corpus="$work/$name"
  mkdir -p "$corpus"
  seeds="$root/tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  mkdir -p "$artifacts/$name"
  (cd "$work" && SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy \
    "$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
    -artifact_prefix="$artifacts/$name/" "$corpus" > "$work/$name.log" 2>&1) && return 0
  # One block per failed target, so that failures running side by side do
  # not interleave.
  { tail -n 60 "$work/$name.log"; echo "Fuzz target $name failed (inputs kept: $artifacts/$name/)"; } > "$work/$name.failed"
  cat "$work/$name.failed"
  if [ -n "${FUZZ_FAILURES:-}" ]; then
    { echo "=== fuzz target $name failed"
      # the error, its first frames, the summary and the input (a long
      # stack must not push the input out)
      awk '/^==[0-9]+== ?ERROR|^SUMMARY:|runtime error:|Test unit written|^Base64:/ { print; next }
        /^ *#[0-9]+ .* in / && frames++ < 8' "$work/$name.log"
    } >> "$FUZZ_FAILURES"
  fi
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
