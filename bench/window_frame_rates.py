#!/usr/bin/python3
"""Frames a second in each window of the timeline, from frame logs
(--frame-log, or the page's ?frame-log lines), side by side, with each log's
rate as a ratio of the first's.

usage: window_frame_rates.py NAME=FRAME_LOG [NAME=FRAME_LOG ...]"""

import sys

# Where each window ends, in tenths of a second of the clock, and its name.
WINDOWS = [
    (140, "portrait and logo"), (210, "stepped spin"), (360, "double spin"), (380, "title planes"),
    (400, "title 1"), (420, "title 2"), (440, "title 3"), (570, "title 4"), (600, "title quadrants"),
    (740, "metaballs"), (890, "bump trio"), (1030, "ripple"), (1310, "greetings"),
    (1350, "greetings quadrants"), (1490, "spike ball"), (1630, "bump with spikes"), (1770, "credits"),
    (1795, "credits quadrants"), (1895, "twin bumps"), (2080, "slime"), (2250, "closing picture"),
]


def rates(path):
    """Frames a second in each window: its passes over the monotonic time
    they took, from the first pass in it to the first after it."""
    passes = []
    with open(path) as log:
        for line in log:
            fields = line.split()
            if len(fields) >= 8 and fields[0].isdigit():
                passes.append((int(fields[0]), float(fields[1])))
    result = []
    begin = 0.0
    for end, _ in WINDOWS:
        inside = [i for i, (_, tenths) in enumerate(passes) if begin <= tenths < end]
        begin = end
        if len(inside) < 2:
            result.append(float("nan"))
            continue
        last = min(inside[-1] + 1, len(passes) - 1)
        seconds = (passes[last][0] - passes[inside[0]][0]) / 1e9
        result.append((last - inside[0]) / seconds if seconds > 0 else float("nan"))
    return result


def main():
    logs = [argument.split("=", 1) for argument in sys.argv[1:]]
    if not logs or any(len(pair) != 2 for pair in logs):
        print(__doc__, file=sys.stderr)
        return 2
    table = [rates(path) for _, path in logs]
    header = "%-22s" % "window" + "".join("%12s" % name for name, _ in logs)
    header += "".join("%12s" % ("%s/%s" % (name, logs[0][0]))[:12] for name, _ in logs[1:])
    print(header)
    for row, (_, window) in enumerate(WINDOWS):
        line = "%-22s" % window + "".join("%12.1f" % column[row] for column in table)
        line += "".join("%12.2f" % (column[row] / table[0][row]) for column in table[1:])
        print(line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
