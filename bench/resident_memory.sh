#!/usr/bin/env bash
# Runs the optimised game on the offscreen display (real time, the demo in
# resources/) and prints its resident memory every half second from the
# start until the first level has been loaded for a while, then the peak.
#   bench/resident_memory.sh [build folder] [seconds after the first level]
# The build folder holds a Release build of the game (default build/release).
# The first level counts as loaded when the system log says "After Load Level
# Map" (at the start the first level loads behind the main menu: no player
# enters it here; bench/real_window.sh measures the memory to the first
# scene shown); the run goes on for the given seconds (default 5).
# Memory is printed in MiB (2^20 bytes) and in MB (10^6 bytes) beside it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/release}
after=${2:-5}
game="$build/tindervale"
[[ -x "$game" ]] || { echo "no $game: build with -DCMAKE_BUILD_TYPE=Release" >&2; exit 1; }
home=$(mktemp -d)
pid=""
trap 'kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null; rm -rf "$home"' EXIT
cd "$root"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy HOME="$home" XDG_DATA_HOME="$home/data" "$game" >"$home/out.txt" 2>&1 &
pid=$!
log="$home/data/Tindervale/Tindervale Demo/sysdebug.log"
# kB (as /proc gives them) in MiB and in MB.
mib() { echo "scale=1; $1 / 1024" | bc; }
mb() { echo "scale=1; $1 * 1024 / 1000000" | bc; }
peak=0 loaded="" start=$(date +%s.%N)
while kill -0 "$pid" 2>/dev/null; do
  sleep 0.5
  rss=$(awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  now=$(date +%s.%N)
  (( rss > peak )) && peak=$rss
  if [[ -z "$loaded" ]] && grep -q "After Load Level Map" "$log" 2>/dev/null; then
    loaded=$now
    echo "first level loaded"
  fi
  printf '%6.1f s %8.1f MiB %8.1f MB\n' "$(echo "$now - $start" | bc)" "$(mib "$rss")" "$(mb "$rss")"
  if [[ -n "$loaded" ]] && (( $(echo "$now - $loaded >= $after" | bc) )); then
    break
  fi
done
echo "peak resident memory up to the first level loaded: $(mib "$peak") MiB ($(mb "$peak") MB)"
