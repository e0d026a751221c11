#!/usr/bin/env bash
# Plays the demo in a real X11 window with one or more builds of the game,
# interleaved round by round, each game on a private X server (Xvfb) pinned
# with it to the same cores, and prints for each build the lowest, median
# and highest over the rounds of:
#   - the start-up frame: from the moment the game's window is mapped to its
#     first swap (the window standing frozen); a frame shown by copying a
#     part of the buffer to the window counts as a swap, here as below;
#   - the longest frame from the first swap to the first scene (the valley
#     shown), and the longest frame of each of ten level changes in a row
#     (valley -> keeper's room -> valley ..., by clicks, as a player goes);
#     a frame is wall time: from one swap to the next; where the game waits
#     for input in SDL between passes that draw nothing, those waits do not
#     count (an event would end them at once), any other sleep does
#     (bench/xplayer/frames.py); the round's line says when the entry's
#     longest frame came;
#   - the processor time, in % of one core, of the game and of its X server,
#     side by side and summed, in each state that stays on screen: the name
#     dialog of the first start, the main menu, the still valley (the first
#     scene with nothing that moves on its own, bench/still), the diary over
#     the still valley, and the valley as shipped;
#   - the peak resident memory up to the first scene, and the peak and the
#     current resident memory after each level change, in MiB (2^20 bytes)
#     and in MB (10^6 bytes);
#   - swaps a second in each of those states (none when it is still);
#   - the load on the pinned cores: tasks running or ready to run there,
#     sampled twice a second over each game's run, and the machine's load.
#
#   bench/real_window.sh [rounds] [build folder]...
#
# Each build folder holds a Release build of the game (default
# build/release) and its resources/. Settings from the environment, printed
# at the start:
#   TV_BENCH_CPUS    cores of the game and its X server (taskset list;
#                    default the last two cores of the machine)
#   LP_NUM_THREADS   the software rasteriser's drawing threads (default 2)
#   TV_BENCH_LOAD    that many busy loops pinned to the same cores for the
#                    whole run (default 0); about twice the cores in all,
#                    the game's threads counted, is the load frame goals are
#                    judged at
#   MEASURE_SECONDS  the length of each processor-time window (default 10)
#   TV_BENCH_SHOTS   a folder: pictures of the window (PPM) at each step of
#                    the player's path go there, to look at (default none)
#   TV_BENCH_KEEP    a folder: each game's run (frame log, segments, the
#                    game's log and output) is kept there (default none)
#   TV_BENCH_STAY    seconds in each scene of the level changes before its
#                    memory is read (default 3); the textures of the scene
#                    left are kept 600 frames, so a stay of 8 reads memory
#                    after they went, 3 before
# Builds run one after the other in each round, the order alternating
# round by round. Each round plays every build twice: the game as shipped
# (start-up, entry, valley, level changes, memory) and the still valley
# (the still states), each on an X server of its own, with a new player.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
rounds=${1:-3}
shift || true
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$root/build/release")
for b in "${builds[@]}"; do
  [[ -x "$b/tindervale" ]] || { echo "no $b/tindervale: build with -DCMAKE_BUILD_TYPE=Release" >&2; exit 1; }
  [[ -d "$b/resources" ]] || { echo "no $b/resources" >&2; exit 1; }
done
command -v Xvfb >/dev/null || { echo "no Xvfb (Debian package xvfb)" >&2; exit 1; }
cores=$(nproc)
cpus=${TV_BENCH_CPUS:-$((cores - 2)),$((cores - 1))}
export LP_NUM_THREADS=${LP_NUM_THREADS:-2}
spinners=${TV_BENCH_LOAD:-0}
seconds=${MEASURE_SECONDS:-10}
stay=${TV_BENCH_STAY:-3}
(( stay >= 2 )) || { echo "TV_BENCH_STAY: at least 2 seconds" >&2; exit 1; }
work=$(mktemp -d)
xvfb=""
game=""
sampler=""
spin=()
cleanup() {
  if [[ -n "$game" ]]; then kill "$game" 2>/dev/null || true; wait "$game" 2>/dev/null || true; fi
  if [[ -n "$xvfb" ]]; then kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; fi
  if [[ -n "$sampler" ]]; then kill "$sampler" 2>/dev/null || true; fi
  for p in "${spin[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
cc -O2 -o "$work/xplayer" "$here/xplayer/xplayer.c" -lX11 -lXtst -lXfixes
cc -O2 -shared -fPIC -o "$work/frametimes.so" "$here/xplayer/frametimes.c" -ldl

echo "cores $cpus (the game and its X server), LP_NUM_THREADS=$LP_NUM_THREADS, busy loops $spinners," \
  "$seconds s a processor-time window, $stay s in each scene of the level changes, $rounds rounds"
for i in "${!builds[@]}"; do echo "build$((i + 1)): ${builds[$i]}"; done

# The still valley of each build, from the build's own resources.
for i in "${!builds[@]}"; do
  python3 "$here/still/still_valley.py" "$(readlink -f "${builds[$i]}/resources")" "$work/still$((i + 1))" > /dev/null
done

# The load on the pinned cores: tasks running or ready to run whose last
# core is one of them ("<ms> <tasks>" twice a second).
python3 - "$cpus" "$work/load" <<'PY' &
import os, sys, time
cpus = set()
for part in sys.argv[1].split(","):
    a, _, b = part.partition("-")
    cpus.update(range(int(a), int(b or a) + 1))
me = str(os.getpid())
with open(sys.argv[2], "a", buffering=1) as out:
    while True:
        n = 0
        for pid in os.listdir("/proc"):
            if not pid.isdigit() or pid == me:
                continue
            try:
                tids = os.listdir("/proc/%s/task" % pid)
            except OSError:
                continue
            for tid in tids:
                try:
                    with open("/proc/%s/task/%s/stat" % (pid, tid)) as f:
                        s = f.read()
                except OSError:
                    continue
                fields = s[s.rfind(")") + 2:].split()
                if fields[0] == "R" and int(fields[36]) in cpus:
                    n += 1
        out.write("%.0f %d\n" % (time.monotonic() * 1000, n))
        time.sleep(0.5)
PY
sampler=$!
for _ in $(seq "$spinners"); do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  spin+=($!)
done

hz=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
player() { "$work/xplayer" Tindervale "$@"; }
now() { player now; }
# The game's and its X server's processor time over a window of the state
# named, in % of one core; the window goes to the run's idle segments, for
# the swaps made in it.
idle_state() { # name
  local g1 x1 g2 x2 t1 t2
  t1=$(now); g1=$(ticks "$game"); x1=$(ticks "$xvfb")
  sleep "$seconds"
  g2=$(ticks "$game"); x2=$(ticks "$xvfb"); t2=$(now)
  result "$1_game" "$(echo "scale=2; 100 * ($g2 - $g1) / $hz / $seconds" | bc)"
  result "$1_x" "$(echo "scale=2; 100 * ($x2 - $x1) / $hz / $seconds" | bc)"
  echo "$1 $t1 $t2" >> "$home/idle"
}
# Swaps a second in each idle window of the run.
idle_swaps() {
  [[ -s "$home/idle" ]] || return 0
  local name ms swaps at
  while read -r name ms swaps at; do
    result "${name}_swaps" "$(echo "scale=2; $swaps / $seconds" | bc)"
  done < <(python3 "$here/xplayer/frames.py" "$home/frames" "$home/idle")
}
# Resident memory in kB: "<peak> <current>".
memory() { awk '/^VmHWM/ {h = $2} /^VmRSS/ {r = $2} END {print h, r}' "/proc/$game/status"; }
log_file() { echo "$home/data/Tindervale/Tindervale Demo/sysdebug.log"; }
count_log() { grep -c -- "$1" "$(log_file)" 2>/dev/null || true; }
wait_log() { # text, seconds, count to exceed (default 0)
  local log
  log=$(log_file)
  for _ in $(seq $(($2 * 10))); do
    [[ $(count_log "$1") -gt ${3:-0} ]] && return 0
    sleep 0.1
  done
  # What the window showed and what the game wrote stay for a look.
  local keep="${TMPDIR:-/tmp}/real_window-failed-$$"
  mkdir -p "$keep"
  player shot "$keep/window.ppm" > /dev/null 2>&1 || true
  cp "$log" "$home/out.txt" "$keep/" 2>/dev/null || true
  echo "round $round $label: the game did not log \"$1\" (its window, log and output are in $keep)" >&2
  return 1
}
result() { echo "$label $round $1 $2" >> "$work/results"; }
shot() { # name
  [[ -n "${TV_BENCH_SHOTS:-}" ]] || return 0
  mkdir -p "$TV_BENCH_SHOTS"
  player shot "$TV_BENCH_SHOTS/$(basename "$home")-$1.ppm" > /dev/null || true
}

# A private X server and the game on it, both on the pinned cores; the
# moment the game's window is mapped goes to $mapped.
start_game() { # build, resources argument or ""
  local build=$1 resources=$2
  rm -f "$work/display"
  exec 3> >(cat > "$work/display")
  taskset -c "$cpus" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset >/dev/null 2>&1 &
  xvfb=$!
  exec 3>&-
  # Xvfb behind busy loops on a loaded machine can take well over 10 s.
  for _ in $(seq 600); do [[ -s "$work/display" ]] && break; sleep 0.1; done
  [[ -s "$work/display" ]] || { echo "Xvfb gave no display within 60 s" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  mkdir -p "$home"
  player wait-map 120 > "$home/mapped" &
  local watcher=$!
  for _ in $(seq 100); do [[ -s "$home/mapped" ]] && break; sleep 0.02; done
  local args=()
  [[ -n "$resources" ]] && args=("$resources")
  (HOME="$home" XDG_DATA_HOME="$home/data" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
    TV_FRAME_LOG="$home/frames" LD_PRELOAD="$work/frametimes.so" \
    exec taskset -c "$cpus" "$build/tindervale" "${args[@]}") > "$home/out.txt" 2>&1 &
  game=$!
  wait "$watcher" || { echo "the game's window did not come" >&2; exit 1; }
  player wait-window 120 > /dev/null
  wait_log "Game: StartGame" 300
  # The first start asks for a name over the main menu.
  sleep 4
}
keep_run() {
  [[ -n "${TV_BENCH_KEEP:-}" ]] || return 0
  mkdir -p "$TV_BENCH_KEEP"
  cp -r "$home" "$TV_BENCH_KEEP/"
}
stop_game() {
  kill "$game" 2>/dev/null || true
  wait "$game" 2>/dev/null || true
  game=""
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=""
}
mean_load() { # from, to (ms)
  awk -v a="$1" -v b="$2" '$1 >= a && $1 <= b {s += $2; n++} END {printf "%.1f", n ? s / n : 0}' "$work/load"
}
# The offered name, Play, the hard game (no tutorial); returns once the
# valley has been shown for a while.
enter_valley() {
  player key Return sleep 2000 dmove 150 420 > /dev/null
  if [[ -n "${1:-}" ]]; then sleep 2; shot menu; "$1"; fi
  player dclick 512 330 sleep 2000 > /dev/null
  shot difficulty
  player dclick 512 498 > /dev/null
  wait_log "scene1: entered" 60
  sleep 3
  player dmove 600 300 > /dev/null
  sleep 2
  shot valley
}

# The game as shipped: start-up, entry, the valley, ten level changes.
play_shipped() {
  local build=$1
  home="$work/home-$label-$round-shipped"
  local from to
  from=$(now)
  start_game "$build" ""
  enter_valley
  local entered mem
  entered=$(now)
  mem=$(memory)
  result peak_first_scene_kB "${mem% *}"
  idle_state valley
  : > "$home/changes"
  # The key under the stone, taken in hand from the bar, opens the door.
  player dclick 860 712 sleep 1500 dclick 860 712 sleep 2500 dmove 512 755 sleep 1500 dclick 464 720 sleep 800 \
    dmove 300 500 sleep 300 > /dev/null
  shot key-in-hand
  local change scene target before t0
  for change in $(seq 10); do
    if ((change % 2)); then scene=scene2; target="180 560"; else scene=scene1; target="860 720"; fi
    before=$(count_log "$scene: entered")
    t0=$(now)
    player dclick $target > /dev/null
    wait_log "$scene: entered" 60 "$before"
    sleep $((stay - 1))
    player dmove 600 300 > /dev/null
    sleep 1
    shot "change$change"
    echo "change$change $t0 $(now)" >> "$home/changes"
    mem=$(memory)
    result "change${change}_peak_kB" "${mem% *}"
    result "change${change}_rss_kB" "${mem#* }"
  done
  to=$(now)
  stop_game
  idle_swaps
  local mapped first
  mapped=$(awk 'NR == 2' "$home/mapped")
  first=$(awk '$1 == "S" || $1 == "B" {print $2; exit}' "$home/frames")
  result startup_ms "$(echo "$first - $mapped" | bc)"
  local worst=0
  while read -r name ms swaps at; do
    if [[ $name == entry ]]; then result entry_ms "$ms"; result entry_at_ms "$at"; else
      result "${name}_ms" "$ms"
      worst=$(echo "if ($ms > $worst) $ms else $worst" | bc)
    fi
  done < <({ echo "entry $first $entered"; cat "$home/changes"; } > "$home/segments"
    python3 "$here/xplayer/frames.py" "$home/frames" "$home/segments")
  result changes_ms "$worst"
  keep_run
  result load_shipped "$(mean_load "$from" "$to")"
}

# The still valley: the still states.
play_still() {
  local build=$1 resources=$2
  home="$work/home-$label-$round-still"
  local from to
  from=$(now)
  start_game "$build" "$resources"
  player dmove 512 395 > /dev/null
  sleep 2
  shot dialog
  idle_state dialog
  menu() { idle_state menu; }
  enter_valley menu
  idle_state still
  player dclick 968 720 sleep 2500 dmove 600 300 > /dev/null
  sleep 2
  shot diary
  idle_state diary
  to=$(now)
  stop_game
  idle_swaps
  keep_run
  result load_still "$(mean_load "$from" "$to")"
}

# The builds' order alternates round by round (the first build first in
# odd rounds, last in even ones).
for round in $(seq "$rounds"); do
  order=("${!builds[@]}")
  if ((round % 2 == 0)); then
    order=()
    for ((k = ${#builds[@]} - 1; k >= 0; k--)); do order+=("$k"); done
  fi
  for i in "${order[@]}"; do
    label="build$((i + 1))"
    play_shipped "${builds[$i]}"
    play_still "${builds[$i]}" "$work/still$((i + 1))"
    result machine_load "$(cut -d' ' -f1 /proc/loadavg)"
    python3 "$here/xplayer/report.py" round "$work/results" "$label" "$round"
  done
done
echo
python3 "$here/xplayer/report.py" summary "$work/results"
