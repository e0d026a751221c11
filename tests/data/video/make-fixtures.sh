#!/usr/bin/env bash
# Remakes the small Theora fixtures of the video tests, and with "square"
# also the larger clip with its companions (needs ffmpeg with its libtheora
# encoder and python3; the tests and the game need neither).
#   count.ogv    32x32, 25 fps, 8 flat grey pictures: luma 16 + 24 * index
#   mask.ogv     32x32, 25 fps, 8 pictures: left half black, right half
#                white, with a changing corner (the encoder drops repeated
#                pictures, which would make the streams differ in length)
#   quad.ogv     40x24 (a 48x32 frame, cropped), 10 fps, 1 picture:
#                quadrants red, green (top), blue, white (bottom)
#   quad_bw.ogv  its alpha video: left half black, right half white
#   count_dup.ogv   count.ogv with picture 2 repeated twice and picture 5
#                   once by empty packets (11 frames)
#   count_gaps.ogv  the same without the empty packets: only the granule
#                   positions number the pictures 0 1 2 5 6 7 9 10
#   mask_gaps.ogv   mask.ogv without the empty packets of a repeat of
#                   pictures 0 and 4 (frames 0 2 3 4 5 7 8 9)
# The last three are remuxed by tools/ogvremux (built with the project), so
# "remux" remakes just them: make-fixtures.sh remux BUILD-FOLDER
set -euo pipefail
cd "$(dirname "$0")"

remux() { # build folder
  local tool="$1/tools/ogvremux"
  "$tool" --repeat 2,2,5 count.ogv count_dup.ogv
  "$tool" --repeat 2,2,5 --drop-empty count.ogv count_gaps.ogv
  "$tool" --repeat 0,4 --drop-empty mask.ogv mask_gaps.ogv
}
if [ "${1:-}" = remux ]; then
  remux "$(cd "$OLDPWD" && cd "${2:?build folder}" && pwd)"
  exit 0
fi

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

# square.ogv: a 640x480 clip of 4 seconds at 25 fps (a moving square over
# drifting colours; every picture differs), its alpha video square_bw.ogv (a
# soft ellipse that slowly grows) and its sound track square.ogg. Subtitles
# (square.srt) are written by hand.
if [ "${1:-}" = square ]; then
  out=.
  ffmpeg -v error -y -f lavfi -i "color=c=black:s=640x480:r=25:d=4,format=yuv420p,geq=\
lum='16+180*(0.5+0.5*sin(2*PI*(X/640+T/4)))*(0.6+0.4*Y/480)':\
cb='128+60*sin(2*PI*(Y/480-T/4))':cr='128+60*cos(2*PI*(X/320+T/2))',\
drawbox=x='320+200*cos(2*PI*t/4)-40':y='240+150*sin(2*PI*t/4)-40':w=80:h=80:color=yellow@1:t=fill" \
    -c:v libtheora -q:v 3 -g 50 -map_metadata -1 "$out/square.ogv"
  ffmpeg -v error -y -f lavfi -i "color=c=black:s=640x480:r=25:d=4,format=yuv420p,geq=\
lum='16+219*clip((1-hypot((X-320)/(250+15*T),(Y-240)/(180+15*T)))*6,0,1)':cb=128:cr=128" \
    -c:v libtheora -q:v 3 -g 50 -map_metadata -1 "$out/square_bw.ogv"
  ffmpeg -v error -y -f lavfi -i "sine=frequency=440:sample_rate=22050:duration=4,volume=0.3" \
    -f lavfi -i "sine=frequency=660:sample_rate=22050:duration=4,volume=0.2" \
    -filter_complex "[0][1]amix=inputs=2,afade=t=in:d=0.3,afade=t=out:st=3.5:d=0.5" \
    -ac 1 -c:a libvorbis -q:a 0 "$out/square.ogg"
fi
