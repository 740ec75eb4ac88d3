"""How a play through the browser's output is judged: the tap's recording
against the frames rendered, the output's timestamps against the page's
clock, and the output's reports of what was heard against both."""

import base64
import statistics

RATE = 44100


def tap_runs(pieces):
    """Joins the tap's pieces ({frame, pcm: base64 int16 stereo}) into runs
    that follow on: [(first context frame, [left...], [right...])]. (The
    context's frame count was seen to jump once as its output started.)"""
    import array

    runs = []
    expected = None
    for piece in pieces:
        samples = array.array("h")
        samples.frombytes(base64.b64decode(piece["pcm"]))
        if piece["frame"] != expected:
            runs.append((piece["frame"], [], []))
        runs[-1][1].extend(samples[0::2])
        runs[-1][2].extend(samples[1::2])
        expected = piece["frame"] + len(samples) // 2
    return runs


def find_clicks(left, level):
    """Frames (indices) where the left channel reaches level."""
    return [i for i, s in enumerate(left) if s >= level]


def line_fit(xs, ys):
    """Least-squares y = a + b x; returns (a, b, residuals)."""
    mx, my = statistics.fmean(xs), statistics.fmean(ys)
    sxx = sum((x - mx) ** 2 for x in xs)
    b = sum((x - mx) * (y - my) for x, y in zip(xs, ys)) / sxx
    a = my - b * mx
    return a, b, [y - (a + b * x) for x, y in zip(xs, ys)]


def percentile(values, p):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, max(0, round(p / 100 * (len(ordered) - 1))))]


def clock_runs(stamps, step_ms=5.0):
    """Splits output timestamps (context s, performance ms), in order, where
    the output's clock stood still or jumped against the page's by more than
    step_ms (the output stalled: the context's frames came out that much
    later). Returns (runs of stamps, the steps in ms)."""
    runs, steps = [[stamps[0]]], []
    for previous, stamp in zip(stamps, stamps[1:]):
        step = (stamp[1] - stamp[0] * 1000.0) - (previous[1] - previous[0] * 1000.0)
        if abs(step) > step_ms:
            steps.append(step)
            runs.append([])
        runs[-1].append(stamp)
    return runs, steps
