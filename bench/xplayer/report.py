#!/usr/bin/env python3
"""The figures of bench/real_window.sh: its results file holds
"<build> <round> <name> <value>" lines.

    report.py round <results> <build> <round>   one line for that round
    report.py summary <results>                 lowest, median and highest
                                                over the rounds, per build"""
import statistics
import sys

MIB = 1024.0  # kB in a MiB
MB = 1000.0 / 1024.0  # kB in a MB (10^6 bytes)
STATES = [("dialog", "name dialog"), ("menu", "main menu"), ("still", "still valley"),
          ("diary", "diary over the still valley"), ("valley", "valley as shipped")]


def load(path):
    rows = {}
    for line in open(path):
        build, rnd, name, value = line.split()
        rows.setdefault(build, {}).setdefault(int(rnd), {})[name] = float(value)
    return rows


def memory(kb):
    return "%.1f MiB (%.1f MB)" % (kb / MIB, kb / MB / 1000.0)


def round_line(r, build, rnd):
    f = r[build][rnd]
    idle = ", ".join("%s %.1f+%.1f (%.0f swaps/s)" % (short, f[key + "_game"], f[key + "_x"], f[key + "_swaps"])
                     for key, short in [("dialog", "dialog"), ("menu", "menu"), ("still", "still"),
                                        ("diary", "diary"), ("valley", "valley")])
    print("round %d %s: start-up %.0f ms, entry %.0f ms (%.1f s after the first swap), level changes %s ms;"
          " %% of a core (game+X) %s;"
          % (rnd, build, f["startup_ms"], f["entry_ms"], f["entry_at_ms"] / 1000.0,
             " ".join("%.0f" % f["change%d_ms" % c] for c in range(1, 11)), idle))
    print("    peak to the first scene %s; after each change peak/current MiB %s"
          % (memory(f["peak_first_scene_kB"]),
             " ".join("%.1f/%.1f" % (f["change%d_peak_kB" % c] / MIB, f["change%d_rss_kB" % c] / MIB)
                      for c in range(1, 11))))
    print("    load on the cores %.1f (as shipped) / %.1f (still); machine %.1f"
          % (f["load_shipped"], f["load_still"], f["machine_load"]))


def summary(r):
    builds = sorted(r)
    rounds = {b: [r[b][k] for k in sorted(r[b])] for b in builds}
    print("%-48s" % "lowest / median / highest over the rounds" + "".join("%26s" % b for b in builds))

    def row(name, pick):
        cells = []
        for b in builds:
            values = [pick(f) for f in rounds[b]]
            cells.append("%.1f / %.1f / %.1f" % (min(values), statistics.median(values), max(values)))
        print("%-48s" % name + "".join("%26s" % c for c in cells))

    key = lambda k: (lambda f: f[k])
    row("start-up frame: window mapped -> first swap ms", key("startup_ms"))
    row("longest frame: first swap -> valley ms", key("entry_ms"))
    row("longest frame: ten level changes ms", key("changes_ms"))
    for k, name in STATES:
        row("%s: game %% of a core" % name, key(k + "_game"))
        row("%s: X server %%" % name, key(k + "_x"))
        row("%s: game + X server %%" % name, lambda f, k=k: f[k + "_game"] + f[k + "_x"])
        row("%s: swaps a second" % name, key(k + "_swaps"))
    for k, name in [("peak_first_scene_kB", "peak resident to the first scene"),
                    ("change1_peak_kB", "peak resident, 1 level change"),
                    ("change10_peak_kB", "peak resident, 10 level changes"),
                    ("change1_rss_kB", "resident after 1 level change"),
                    ("change10_rss_kB", "resident after 10 level changes")]:
        row(name + " MiB", lambda f, k=k: f[k] / MIB)
        row(name + " MB", lambda f, k=k: f[k] / MB / 1000.0)
    row("load on the cores: game as shipped", key("load_shipped"))
    row("load on the cores: still valley", key("load_still"))
    row("machine load (one minute)", key("machine_load"))
    print("MiB: 2^20 bytes; MB: 10^6 bytes. % of a core: processor time over the window's wall time.")


def main():
    r = load(sys.argv[2])
    if sys.argv[1] == "round":
        round_line(r, sys.argv[3], int(sys.argv[4]))
    else:
        summary(r)


if __name__ == "__main__":
    main()
