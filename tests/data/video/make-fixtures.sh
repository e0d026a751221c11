#!/usr/bin/env bash
# Remakes the small Theora fixtures of the video tests (needs ffmpeg with its
# libtheora encoder and python3; the tests themselves need neither).
#   count.ogv    32x32, 25 fps, 8 flat grey pictures: luma 16 + 24 * index
#   mask.ogv     32x32, 25 fps, 8 pictures: left half black, right half
#                white, with a changing corner (the encoder drops repeated
#                pictures, which would make the streams differ in length)
#   quad.ogv     40x24 (a 48x32 frame, cropped), 10 fps, 1 picture:
#                quadrants red, green (top), blue, white (bottom)
#   quad_bw.ogv  its alpha video: left half black, right half white
set -euo pipefail
cd "$(dirname "$0")"

frames() { # width height count python-expression-for-(Y,Cb,Cr)-at-(i,x,y)
  python3 - "$@" <<'PY'
import sys
w, h, n, expr = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
out = sys.stdout.buffer
for i in range(n):
    px = [[eval(expr, {}, {'i': i, 'x': x, 'y': y}) for x in range(w)] for y in range(h)]
    out.write(bytes(px[y][x][0] for y in range(h) for x in range(w)))
    for c in (1, 2):
        out.write(bytes(px[y][x][c] for y in range(0, h, 2) for x in range(0, w, 2)))
PY
}

encode() { # width height rate out
  ffmpeg -v error -y -f rawvideo -pix_fmt yuv420p -s "$1x$2" -r "$3" -i - \
    -c:v libtheora -q:v 10 -g 4 -map_metadata -1 -fflags +bitexact "$4"
}

frames 32 32 8 '(16 + 24 * i, 128, 128)' | encode 32 32 25 count.ogv
# BT.601 studio-range red, green, blue and white.
frames 32 32 8 '(16 if x < 16 else 235, 128, 128) if x < 28 or y < 28 else (16 + 24 * i, 128, 128)' \
  | encode 32 32 25 mask.ogv
frames 40 24 1 '[(81, 90, 240), (145, 54, 34), (41, 240, 110), (235, 128, 128)][(x >= 20) + 2 * (y >= 12)]' \
  | encode 40 24 10 quad.ogv
frames 40 24 1 '(16, 128, 128) if x < 20 else (235, 128, 128)' | encode 40 24 10 quad_bw.ogv
