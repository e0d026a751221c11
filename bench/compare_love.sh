#!/usr/bin/env bash
# Draws the sprite scene (bench/SpriteScene.h) with the engine and with LOVE,
# interleaved, and prints each side's frame time and process CPU per frame
# and the ratios (engine frame rate / LOVE frame rate; engine CPU / LOVE CPU).
#   bench/compare_love.sh [build folder] [rounds] [LOVE frames] [engine seconds]
# The build folder holds a Release build with -DTV_BENCH=ON (default
# build/release). LOVE is a benchmark-only dependency: this script installs
# the Debian package when it is missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${1:-$root/build/release}
rounds=${2:-5}
frames=${3:-200}
seconds=${4:-3}
bench="$build/bench/bench_sprite_scene"
[[ -x "$bench" ]] || { echo "no $bench: build with -DCMAKE_BUILD_TYPE=Release -DTV_BENCH=ON" >&2; exit 1; }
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
for round in $(seq "$rounds"); do
  for n in 500 2000 8000; do
    "$bench" --benchmark_filter="BM_SpriteScene/$n/" --benchmark_min_time="${seconds}" \
      --benchmark_format=json 2>/dev/null > "$out/engine-$n-$round.json" || true
    love "$here/love/sprite_scene" "$n" "$frames" 2>/dev/null | grep '^love ' > "$out/love-$n-$round.txt" || true
  done
done
python3 - "$out" "$rounds" <<'PY'
import json, re, statistics, sys, os
out, rounds = sys.argv[1], int(sys.argv[2])
print(f"{'sprites':>8} {'engine ms':>10} {'LOVE ms':>9} {'fps ratio':>10} {'engine cpu':>11} {'LOVE cpu':>9} {'cpu ratio':>10}")
for n in (500, 2000, 8000):
    ew, ec, lw, lc, fr, cr = [], [], [], [], [], []
    for r in range(1, rounds + 1):
        try:
            b = [x for x in json.load(open(f"{out}/engine-{n}-{r}.json"))["benchmarks"] if x.get("run_type") == "iteration"][0]
            m = re.search(r"wall_ms=([\d.]+) cpu_ms=([\d.]+)", open(f"{out}/love-{n}-{r}.txt").read())
        except Exception:
            continue
        if not m:
            continue
        e_wall, e_cpu = b["real_time"], b["cpu_time"]
        l_wall, l_cpu = float(m.group(1)), float(m.group(2))
        ew.append(e_wall); ec.append(e_cpu); lw.append(l_wall); lc.append(l_cpu)
        fr.append(l_wall / e_wall); cr.append(e_cpu / l_cpu)
    if not fr:
        print(f"{n:>8} no result"); continue
    med = statistics.median
    print(f"{n:>8} {med(ew):>10.3f} {med(lw):>9.3f} {med(fr):>9.2f}x {med(ec):>11.3f} {med(lc):>9.3f} {med(cr):>9.2f}x")
print("fps ratio: the engine's frame rate over LOVE's (above 1: faster); cpu ratio: the engine's process CPU per frame over LOVE's (below 1: less). Medians of the interleaved rounds.")
PY
