#!/usr/bin/env python3
"""Reads the frame log bench/xplayer/frametimes.c writes and prints, for
each segment of a segments file ("<name> <from ms> <to ms>" a line, on the
monotonic clock), "<name> <longest frame ms> <swaps> <its start ms>", the
start of the longest frame counted from the segment's.

A frame shown by copying boxes to the window ("B" lines, one a frame, at
its first copy) counts as a swap.

A frame is a stretch of wall time in which the game's window stood
unanswering: from a swap, or from the end of a wait for input, up to the
next swap or the start of the next wait. While something moves, that is
the time from one swap to the next; while nothing does and the game waits
for input between its passes, the waits do not count (an event would have
ended them at once). A stretch belongs to the segment in which it ends.

    frames.py <frame log> <segments file>"""
import sys


def stretches(path):
    """(start, end) of every stretch, in order."""
    out = []
    mark = None
    for line in open(path):
        f = line.split()
        if not f:
            continue
        if f[0] in ("S", "B") and len(f) >= 2:
            t = float(f[1])
            if mark is not None:
                out.append((mark, t))
            mark = t
        elif f[0] == "W" and len(f) >= 3:
            enter, leave = float(f[1]), float(f[2])
            if mark is not None:
                out.append((mark, enter))
            mark = leave
    return out


def swaps(path):
    """The times of the frames shown, by a swap or by copies of boxes."""
    return [float(line.split()[1]) for line in open(path) if line[:2] in ("S ", "B ")]


def main():
    frames, segments = sys.argv[1], sys.argv[2]
    spans = stretches(frames)
    shown = swaps(frames)
    for line in open(segments):
        f = line.split()
        if len(f) != 3:
            continue
        name, start, end = f[0], float(f[1]), float(f[2])
        inside = [(b - a, a) for a, b in spans if start < b <= end]
        count = sum(1 for t in shown if start < t <= end)
        longest, at = max(inside) if inside else (float("nan"), start)
        print("%s %.1f %d %.0f" % (name, longest, count, at - start))


if __name__ == "__main__":
    main()
