#!/usr/bin/env bash
# Plays the first minutes of the demo in a real X11 window (a private Xvfb)
# with one or more builds of the game, interleaved round by round, and
# prints for each build:
#   - the processor time (all threads, in % of one core) while the pointer
#     rests, over the first start's name dialog, over the valley (the first
#     scene) and over the diary opened on the valley;
#   - the longest frame entering the game: of the times between two frames
#     shown, from the loading screen up to the name dialog, the one in
#     which the main thread worked longest (its wall time and the main
#     thread's processor time);
#   - the peak resident memory up to the first scene (the valley shown).
# Min, median and max over the rounds, and the machine's load at each
# round, are printed beside them.
#   bench/real_window.sh [rounds] [build folder]...
# Each build folder holds a Release build of the game (default
# build/release). TV_BENCH_CPUS pins the games to those cores (taskset
# list, such as 4-7); MEASURE_SECONDS is the length of each processor-time
# window (default 10).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=${1:-3}
shift || true
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$root/build/release")
for b in "${builds[@]}"; do
  [[ -x "$b/tindervale" ]] || { echo "no $b/tindervale: build with -DCMAKE_BUILD_TYPE=Release" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "no Xvfb (Debian package xvfb)" >&2; exit 1; }
seconds=${MEASURE_SECONDS:-10}
work=$(mktemp -d)
xvfb=""
game=""
cleanup() {
  [[ -n "$game" ]] && kill "$game" 2>/dev/null && wait "$game" 2>/dev/null
  [[ -n "$xvfb" ]] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/xplayer" "$here/xplayer/xplayer.c" -lX11 -lXtst -lXfixes
cc -O2 -shared -fPIC -o "$work/frametimes.so" "$here/xplayer/frametimes.c" -ldl

# A private X server; it writes its display number once it is ready.
exec 3> >(cat > "$work/display")
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb=$!
exec 3>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
player() { "$work/xplayer" Tindervale "$@"; }
pin=()
[[ -n "${TV_BENCH_CPUS:-}" ]] && pin=(taskset -c "$TV_BENCH_CPUS")

ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# The game's processor time over the window, in % of one core.
cpu_percent() {
  local a b hz
  hz=$(getconf CLK_TCK)
  a=$(ticks "$game")
  sleep "$seconds"
  b=$(ticks "$game")
  echo "scale=1; 100 * ($b - $a) / $hz / $seconds" | bc
}
wait_log() { # text, seconds
  local log="$home/data/Tindervale/Tindervale Demo/sysdebug.log"
  for _ in $(seq $(($2 * 10))); do
    grep -q "$1" "$log" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "the game did not log \"$1\"" >&2
  return 1
}

# One round of one build: figures on one line into $work/results.
play() {
  local build=$1 label=$2 round=$3
  home="$work/home-$label-$round"
  mkdir -p "$home"
  local frames="$work/frames-$label-$round"
  (cd "$root" && HOME="$home" XDG_DATA_HOME="$home/data" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    TV_FRAME_LOG="$frames" LD_PRELOAD="$work/frametimes.so" exec "${pin[@]}" "$build/tindervale") \
    > "$home/out.txt" 2>&1 &
  game=$!
  player wait-window 120 > /dev/null
  wait_log "Game: StartGame" 300
  # The first start asks for a name over the main menu.
  sleep 4
  player dmove 512 395 > /dev/null
  sleep 2
  local entry
  # From the loading screen on (the first swaps may come before it).
  entry=$(awk 'NR > 10 && $2 - c > best { best = $2 - c; wall = $1 - w } { w = $1; c = $2 }
    END { printf "%.0f %.0f", wall, best }' "$frames")
  local dialog scene diary peak
  dialog=$(cpu_percent)
  # The offered name, Play, the hard game (no tutorial): the valley.
  player key Return sleep 2000 dclick 512 330 sleep 2000 dclick 512 498 > /dev/null
  wait_log "After Load Level Map" 60
  sleep 5
  player dmove 600 300 > /dev/null
  sleep 3
  scene=$(cpu_percent)
  peak=$(awk '/^VmHWM/ {printf "%.1f", $2 / 1024}' "/proc/$game/status")
  # The diary over the valley.
  player dclick 968 720 sleep 2500 dmove 600 300 > /dev/null
  sleep 2
  diary=$(cpu_percent)
  kill "$game" 2>/dev/null
  wait "$game" 2>/dev/null || true
  game=""
  local load
  load=$(cut -d' ' -f1 /proc/loadavg)
  echo "$label $dialog $scene $diary $entry $peak $load" >> "$work/results"
  echo "round $round $label: name dialog $dialog %, scene $scene %, diary $diary %, entry frame ${entry% *} ms (main thread ${entry#* } ms), peak ${peak} MB, load $load"
}

for round in $(seq "$rounds"); do
  for i in "${!builds[@]}"; do
    play "${builds[$i]}" "build$((i + 1))" "$round"
  done
done
echo
for i in "${!builds[@]}"; do echo "build$((i + 1)): ${builds[$i]}"; done
python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1])]
names = ["name dialog cpu %", "still scene cpu %", "diary cpu %", "entry frame ms", "entry main-thread cpu ms",
         "peak resident MB", "load"]
for label in sorted({r[0] for r in rows}):
    mine = [list(map(float, r[1:])) for r in rows if r[0] == label]
    print(label)
    for i, name in enumerate(names):
        values = [m[i] for m in mine]
        print(f"  {name:<26} min {min(values):8.1f}  median {statistics.median(values):8.1f}  max {max(values):8.1f}")
PY
