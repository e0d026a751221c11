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
    print("round %d %s: start-up %.0f ms, entry %.0f ms, level changes %s ms; %% of a core (game+X) %s;"
          % (rnd, build, f["startup_ms"], f["entry_ms"],
             " ".join("%.0f" % f["change%d_ms" % c] for c in range(1, 11)), idle))
    print("    peak to the first scene %s; after each change peak/current MiB %s; load %.1f / %.1f"
          % (memory(f["peak_first_scene_kB"]),
             " ".join("%.0f/%.0f" % (f["change%d_peak_kB" % c] / MIB, f["change%d_rss_kB" % c] / MIB)
                      for c in range(1, 11)),
             f["load_shipped"], f["load_still"]))


def summary(r):
    def row(name, values, fmt="%8.1f"):
        print("  %-44s min %s  median %s  max %s" % (name, fmt % min(values), fmt % statistics.median(values),
                                                     fmt % max(values)))

    for build in sorted(r):
        rounds = [r[build][k] for k in sorted(r[build])]
        get = lambda key: [f[key] for f in rounds]
        print("%s (%d rounds)" % (build, len(rounds)))
        row("start-up frame, window mapped -> first swap ms", get("startup_ms"))
        row("longest frame, first swap -> valley ms", get("entry_ms"))
        row("longest frame of the ten level changes ms", get("changes_ms"))
        for key, name in STATES:
            row("%s: game %% of a core" % name, get(key + "_game"))
            row("%s: X server %%" % name, get(key + "_x"))
            row("%s: game + X server %%" % name, [f[key + "_game"] + f[key + "_x"] for f in rounds])
            row("%s: swaps a second" % name, get(key + "_swaps"))
        for key, name in [("peak_first_scene_kB", "peak resident to the first scene"),
                          ("change1_peak_kB", "peak resident after 1 level change"),
                          ("change10_peak_kB", "peak resident after 10 level changes"),
                          ("change1_rss_kB", "resident after 1 level change"),
                          ("change10_rss_kB", "resident after 10 level changes")]:
            row(name + " MiB", [v / MIB for v in get(key)])
            row(name + " MB (10^6 B)", [v / MB / 1000.0 for v in get(key)])
        row("load on the cores, game as shipped", get("load_shipped"))
        row("load on the cores, still valley", get("load_still"))


def main():
    r = load(sys.argv[2])
    if sys.argv[1] == "round":
        round_line(r, sys.argv[3], int(sys.argv[4]))
    else:
        summary(r)


if __name__ == "__main__":
    main()
