#!/usr/bin/env bash
# Draws the sprite scene (bench/SpriteScene.h) with the engine and with LOVE,
# interleaved, and prints each side's frame time and process CPU per frame
# and the ratios (engine frame rate / LOVE frame rate; engine CPU / LOVE CPU):
# the lowest, median and highest of the rounds, each round's ratio taken
# from the runs side by side, and the machine's load (the one-minute
# average) at the start and end of the rounds. LOVE runs two ways: one draw
# call per sprite, and its SpriteBatch path (the same sprites put once into
# a static SpriteBatch, drawn whole each frame); both are printed.
# The order of the sides alternates round by round: the engine first in odd
# rounds, LOVE first (in the reverse order) in even ones.
#   bench/compare_love.sh [build folder] [rounds] [frames]
# TV_BENCH_BASELINE=<build folder>: another build of the engine (the one
# before a change) runs in every round too, next to this one (just before it
# in odd rounds, just after it in even ones), and its figures and this
# build's over it are printed as well.
# Both sides run pinned to the same cores: TV_BENCH_CPUS (a taskset list,
# default the last four cores), so the scheduler moves neither around and
# the driver's drawing threads are as many on both sides (LP_NUM_THREADS,
# the cores' count, printed).
# The build folder holds a Release build with -DTV_BENCH=ON (default
# build/release). LOVE is a benchmark-only dependency: this script installs
# the Debian package when it is missing.
#
# Like for like: both sides draw the same frames (20 untimed, then the
# given number timed, 200 by default) of the same sprites at the same
# places, into windows of the same format (8-bit red, green and blue; no
# alpha, depth or stencil: bench/love/window_format.c takes LOVE's alpha
# away), clear the colour buffer only, and put the opaque background down
# the fastest way each has (the engine copies it, LOVE draws it without
# blending and samples it at the nearest texel, which gives the same pixels
# where it lands texel for pixel). Before the timed rounds one frame of each
# size is taken from every side and compared pixel by pixel; the share of
# pixels that differ by more than 2 in a channel is printed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/release}
rounds=${2:-5}
frames=${3:-200}
bench="$build/bench/bench_sprite_scene"
[[ -x "$bench" ]] || { echo "no $bench: build with -DCMAKE_BUILD_TYPE=Release -DTV_BENCH=ON" >&2; exit 1; }
baseline=""
if [[ -n "${TV_BENCH_BASELINE:-}" ]]; then
  baseline="$TV_BENCH_BASELINE/bench/bench_sprite_scene"
  [[ -x "$baseline" ]] || { echo "no $baseline: build with -DCMAKE_BUILD_TYPE=Release -DTV_BENCH=ON" >&2; exit 1; }
fi
if ! command -v love >/dev/null; then
  if [[ $(id -u) -eq 0 ]]; then
    apt-get install -y -q love >/dev/null || { apt-get update -q >/dev/null && apt-get install -y -q love >/dev/null; }
  else
    sudo apt-get install -y -q love >/dev/null
  fi
fi
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cc -O2 -shared -fPIC -o "$out/window_format.so" "$here/love/window_format.c" -ldl
cores=$(nproc)
cpus=${TV_BENCH_CPUS:-$((cores > 4 ? cores - 4 : 0))-$((cores - 1))}
# The software renderer draws with as many threads as it is given cores.
ncpus=$(taskset -c "$cpus" nproc)
export LP_NUM_THREADS=$ncpus
pinned() { taskset -c "$cpus" "$@"; }
love_run() { XDG_DATA_HOME="$out/love-data" LD_PRELOAD="$out/window_format.so" pinned love "$here/love/sprite_scene" "$@"; }
load() { cut -d' ' -f1 /proc/loadavg; }
echo "cores $cpus (LP_NUM_THREADS=$LP_NUM_THREADS drawing threads a side)"

# One frame of each size from both sides.
mkdir -p "$out/frames"
TV_SPRITE_SCENE_PNG="$out/frames" TV_SPRITE_SCENE_FRAMES=1 pinned "$bench" >/dev/null 2>&1 || true
if [[ -n "$baseline" ]]; then
  mkdir -p "$out/baseline-frames"
  TV_SPRITE_SCENE_PNG="$out/baseline-frames" TV_SPRITE_SCENE_FRAMES=1 pinned "$baseline" >/dev/null 2>&1 || true
fi
for n in 500 2000 8000; do
  for mode in draws batch; do
    love_run "$n" 1 "$mode" "love-$mode-$n.png" >/dev/null 2>&1 || true
    cp "$out/love-data/love/tv_bench_sprite_scene/love-$mode-$n.png" "$out/frames/" 2>/dev/null || true
  done
done

# One side's run of n sprites in a round.
side() { # side, n, round
  case $1 in
    baseline)
      TV_SPRITE_SCENE_FRAMES="$frames" pinned "$baseline" --benchmark_filter="BM_SpriteScene/$2/" \
        --benchmark_format=json 2>/dev/null > "$out/baseline-$2-$3.json" || true ;;
    engine)
      TV_SPRITE_SCENE_FRAMES="$frames" pinned "$bench" --benchmark_filter="BM_SpriteScene/$2/" \
        --benchmark_format=json 2>/dev/null > "$out/engine-$2-$3.json" || true ;;
    draws | batch)
      love_run "$2" "$frames" "$1" 2>/dev/null | grep '^love ' > "$out/love-$1-$2-$3.txt" || true ;;
  esac
}
order=(engine draws batch)
[[ -n "$baseline" ]] && order=(baseline "${order[@]}")

load > "$out/load-start"
for round in $(seq "$rounds"); do
  sides=("${order[@]}")
  if ((round % 2 == 0)); then
    sides=()
    for ((k = ${#order[@]} - 1; k >= 0; k--)); do sides+=("${order[$k]}"); done
  fi
  echo "round $round: ${sides[*]}"
  for n in 500 2000 8000; do
    for s in "${sides[@]}"; do side "$s" "$n" "$round"; done
  done
  load >> "$out/load-rounds"
done
python3 - "$out" "$rounds" <<'PY'
import json, re, statistics, struct, sys, zlib
out, rounds = sys.argv[1], int(sys.argv[2])

def read_png(path):
    """Width, height and rows of (r, g, b) of an 8-bit RGB or RGBA PNG."""
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, width = 8, b"", 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0, "unsupported PNG"
            bpp = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw, stride, rows, prior = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prior[i], prior[i - bpp] if i >= bpp else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c; pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([bytes(line[i:i + 3]) for i in range(0, stride, bpp)])
        prior = line
    return width, height, rows

print("Same frame on both sides (pixels whose red, green or blue differ by more than 2):")
for n in (500, 2000, 8000):
    for mode in ("draws", "batch"):
        try:
            we, he, e = read_png(f"{out}/frames/engine-{n}.png")
            wl, hl, l = read_png(f"{out}/frames/love-{mode}-{n}.png")
        except Exception as error:
            print(f"{n:>8} sprites, LOVE {mode}: no frame to compare ({error})"); continue
        if (we, he) != (wl, hl):
            print(f"{n:>8} sprites, LOVE {mode}: sizes differ ({we}x{he} against {wl}x{hl})"); continue
        differ = sum(1 for y in range(he) for x in range(we)
                     if max(abs(p - q) for p, q in zip(e[y][x], l[y][x])) > 2)
        print(f"{n:>8} sprites, LOVE {mode}: {100.0 * differ / (we * he):.3f} % of the pixels differ")

import os
if os.path.isdir(f"{out}/baseline-frames"):
    print("This build's frame against the baseline's (pixels that differ at all):")
    for n in (500, 2000, 8000):
        try:
            we, he, e = read_png(f"{out}/frames/engine-{n}.png")
            wb, hb, b = read_png(f"{out}/baseline-frames/engine-{n}.png")
        except Exception as error:
            print(f"{n:>8} sprites: no frame to compare ({error})"); continue
        differ = sum(1 for y in range(he) for x in range(we) if e[y][x] != b[y][x]) if (we, he) == (wb, hb) else we * he
        print(f"{n:>8} sprites: {differ} pixels differ")

def spread(values, unit=""):
    return f"{min(values):.3f}{unit} / {statistics.median(values):.3f}{unit} / {max(values):.3f}{unit}"

def engine_times(path):
    b = [x for x in json.load(open(path))["benchmarks"] if x.get("run_type") == "iteration"][0]
    return b["real_time"], b["cpu_time"]

formats = set()

def love_times(mode, n, r):
    text = open(f"{out}/love-{mode}-{n}-{r}.txt").read()
    m = re.search(r"wall_ms=([\d.]+) cpu_ms=([\d.]+)", text)
    f = re.search(r"alpha=(\d+) depth=(\d+) stencil=(\d+)", text)
    if f:
        formats.add(f.groups())
    return float(m.group(1)), float(m.group(2))

# Per size, the rounds' figures of each side: (wall ms, cpu ms) by round.
sides = {}
for n in (500, 2000, 8000):
    for r in range(1, rounds + 1):
        for name, read in (("engine", lambda: engine_times(f"{out}/engine-{n}-{r}.json")),
                           ("baseline", lambda: engine_times(f"{out}/baseline-{n}-{r}.json")),
                           ("draws", lambda: love_times("draws", n, r)),
                           ("batch", lambda: love_times("batch", n, r))):
            try:
                sides.setdefault((n, name), {})[r] = read()
            except Exception:
                pass

def paired(n, a, b, figure):
    """Each round's a over b (figure 0: wall, 1: cpu), rounds where both ran."""
    ra, rb = sides.get((n, a), {}), sides.get((n, b), {})
    return [ra[r][figure] / rb[r][figure] for r in sorted(ra) if r in rb]

def values(n, name, figure):
    return [v[figure] for _, v in sorted(sides.get((n, name), {}).items())]

W = 24

def table(figure, title, unit, ratio):
    """One table of the figure (0: wall, 1: cpu); ratio(n, m) gives each
    round's ratio of the engine against LOVE's way m."""
    print(title)
    print(f"{'sprites':>8} {'engine ' + unit:>{W}} {'LOVE draws ' + unit:>{W}} {'LOVE batch ' + unit:>{W}}"
          f" {('fps' if figure == 0 else 'cpu') + ' ratio (draws)':>{W}} {('fps' if figure == 0 else 'cpu') + ' ratio (batch)':>{W}}")
    for n in (500, 2000, 8000):
        if not values(n, "engine", figure):
            print(f"{n:>8} no result"); continue
        row = [spread(values(n, "engine", figure))]
        row += [spread(values(n, m, figure)) if values(n, m, figure) else "-" for m in ("draws", "batch")]
        row += [spread(ratio(n, m), "x") if ratio(n, m) else "-" for m in ("draws", "batch")]
        print(f"{n:>8} " + " ".join(f"{c:>{W}}" for c in row))

table(0, "Per frame, lowest / median / highest of the rounds. Wall time:", "ms", lambda n, m: paired(n, m, "engine", 0))
table(1, "Processor time of the process:", "cpu ms", lambda n, m: paired(n, "engine", m, 1))
if any(values(n, "baseline", 0) for n in (500, 2000, 8000)):
    print("The baseline build in the same rounds (run next to this build), and this build over it:")
    print(f"{'sprites':>8} {'baseline ms':>{W}} {'baseline cpu ms':>{W}} {'fps over baseline':>{W}} {'cpu over baseline':>{W}} {'baseline fps (draws)':>{W}} {'baseline fps (batch)':>{W}}")
    for n in (500, 2000, 8000):
        if not values(n, "baseline", 0):
            continue
        row = [spread(values(n, "baseline", 0)), spread(values(n, "baseline", 1)),
               spread(paired(n, "baseline", "engine", 0), "x"), spread(paired(n, "engine", "baseline", 1), "x")]
        row += [spread(paired(n, m, "baseline", 0), "x") if paired(n, m, "baseline", 0) else "-" for m in ("draws", "batch")]
        print(f"{n:>8} " + " ".join(f"{c:>{W}}" for c in row))
print("fps ratio: the engine's frame rate over LOVE's (above 1: faster); cpu ratio: the engine's process CPU per frame over LOVE's (below 1: less); (draws): against LOVE's one draw per sprite, (batch): against its static SpriteBatch; each round's ratios come from its runs side by side.")
loads = [float(x) for x in open(f"{out}/load-start").read().split() + open(f"{out}/load-rounds").read().split()]
print(f"load (one-minute average): {loads[0]:.2f} at the start; after each round " + ", ".join(f"{x:.2f}" for x in loads[1:]))
for alpha, depth, stencil in sorted(formats):
    print(f"LOVE's window: {alpha} alpha, {depth} depth and {stencil} stencil bits")
PY
