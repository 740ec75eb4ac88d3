#!/usr/bin/python3
"""Plays the browser release in headless Chromium as a viewer does (the start
screen, then a click), with a recording tap after the sound output and the
frame log, and judges the play as the live rig judges one: the sound heard
whole at one offset (live_probe check-sound against the soundtrack), and the
picture's clock against the sound heard, both on the page's one clock.

usage: page_play_test.py PAGE_DIR SOUNDTRACK.mp3 LIVE_PROBE [--seconds S | --whole] [--keep DIR]

PAGE_DIR holds the unpacked release. With --whole the presentation plays to
its end, which must come at 225 s and bring the start screen back. Prints
the figures (the time from the click to the first frame, the frame rate,
how far the clock was from the sound); exits 0 when the play passes, 1 when
it does not."""

import argparse
import array
import base64
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

from selenium.webdriver.common.by import By

import browser
import sound_judgement as judge

# The picture's clock must be within a frame (at 60 Hz) of the sound heard.
FRAME_MS = 1000.0 / 60.0
# Near a stall of the output its timestamps place nothing closer than their
# own spacing: frames that near one are not judged.
NEAR_STALL_MS = 250.0
# Where the output stalled, the sound moved on at once and the clock can only
# follow at its catch-up pace: as the live rig does, frames in the 5 s after
# such a step are shown apart and not judged.
CATCH_UP_MS = 5000.0

# The output's timestamps, taken by the page itself every 10 ms (between
# frames, where the page's own work leaves room).
STAMPS_JS = """
window.quillaneStamps = [];
const take = () => {
  const tap = globalThis.quillaneAudioTap;
  if (!tap) return;
  const t = tap.context.getOutputTimestamp();
  if (t.contextTime > 0 && t.performanceTime > 0) window.quillaneStamps.push([t.contextTime, t.performanceTime]);
};
window.quillaneStampTimer = setInterval(take, 10);
"""


def wait_for(driver, stages, seconds):
    deadline = time.monotonic() + seconds
    stage = None
    while stage not in stages:
        if time.monotonic() > deadline:
            raise RuntimeError("the page was at '%s' after %.0f s, waiting for %s" % (stage, seconds, stages))
        time.sleep(0.1)
        stage = driver.execute_script("return window.quillaneStage;")
    return stage


def play(page_dir, seconds, whole):
    with browser.serve(page_dir) as base, browser.chromium() as driver:
        loaded = time.monotonic()
        driver.get(base + "index.html?audiotap&frame-log")
        wait_for(driver, ("ready",), 120)
        ready_s = time.monotonic() - loaded
        driver.execute_script(STAMPS_JS)
        driver.execute_script(
            "document.getElementById('play').addEventListener('click',"
            " () => { window.quillaneClickedAt = performance.now(); }, true);")
        driver.find_element(By.ID, "play").click()
        pieces = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(1.0)
            pieces += driver.execute_script(browser.TAP_PIECES_JS) or []
            if whole and driver.execute_script("return window.quillaneStage;") == "ended":
                break
        driver.execute_script("if (globalThis.quillaneAudioTap) quillaneAudioTap.flush();")
        time.sleep(0.5)
        pieces += driver.execute_script(browser.TAP_PIECES_JS) or []
        return {
            "ready_s": ready_s,
            "pieces": pieces,
            "stamps": driver.execute_script("return window.quillaneStamps;"),
            "clicked_ms": driver.execute_script("return window.quillaneClickedAt;"),
            "frame_log": driver.execute_script("return window.quillaneFrameLog;"),
            "messages": driver.execute_script("return window.quillaneMessages;"),
            "stage": driver.execute_script("return window.quillaneStage;"),
        }


def tap_recording(pieces):
    """The tap's samples in the order it heard them, and for each piece its
    context frame and where it begins in them."""
    samples = array.array("h")
    placed = []
    for piece in pieces:
        placed.append((piece["frame"], len(samples) // 2))
        samples.frombytes(base64.b64decode(piece["pcm"]))
    return samples, placed


def check_sound(probe, soundtrack, samples, keep, whole):
    """live_probe check-sound on the tap's recording: its lines, and where
    the soundtrack's first frame lies in the recording (frames)."""
    raw = os.path.join(keep, "tap.raw")
    with open(raw, "wb") as out:
        samples.tofile(out)
    result = subprocess.run([probe, "check-sound", soundtrack, raw] + (["--whole"] if whole else []),
                            capture_output=True, text=True)
    lines = result.stdout.splitlines()
    first = None
    for line in lines:
        m = re.match(r"sound: ([0-9.]+) s heard of [0-9.]+ s, first sound ([0-9.]+) ms into the recording", line)
        if m:
            first = (float(m.group(1)), round(float(m.group(2)) * judge.RATE / 1000.0))
    return result.returncode, lines, first


def judge_play(played, probe, soundtrack, seconds, whole, keep):
    failures, figures = [], {}
    if played["messages"]:
        failures.append("the page said: " + "; ".join(played["messages"]))
    figures["start_screen_ready_s"] = played["ready_s"]
    log = [line.split() for line in played["frame_log"] if not line.startswith("zero")]
    log = [[float(v) for v in fields] for fields in log if len(fields) >= 12]
    if len(log) < 2 or played["clicked_ms"] is None:
        failures.append("the page drew %d frames" % len(log))
        return failures, figures
    figures["click_to_first_frame_ms"] = log[0][0] / 1e6 - played["clicked_ms"]
    span_s = (log[-1][0] - log[0][0]) / 1e9
    figures["frames_per_second"] = (len(log) - 1) / span_s
    gaps = [(b[0] - a[0]) / 1e6 for a, b in zip(log, log[1:])]
    figures["longest_frame_ms"] = max(gaps)
    figures["unsupplied_frames"] = int(log[-1][11])
    figures["underruns"] = int(log[-1][8])
    if whole:
        # The last pass reads the end (225 s) and the start screen comes back.
        figures["ended_at_clock_s"] = log[-1][7] / 10.0
        figures["ended_after_s"] = (log[-1][0] / 1e6 - played["clicked_ms"]) / 1000.0
        if played["stage"] != "ended" or abs(figures["ended_after_s"] - 225.0) > 1.0:
            failures.append("the play was at '%s' %.1f s after the click, not ended at 225 s"
                            % (played["stage"], figures["ended_after_s"]))

    samples, placed = tap_recording(played["pieces"])
    status, lines, first = check_sound(probe, soundtrack, samples, keep, whole)
    for line in lines:
        print("  " + line)
    if status != 0 or first is None:
        failures.append("the sound was not heard whole (check-sound above)")
        return failures, figures
    if any(re.match(r"sound: (heard .* later|the recording lost)", line) for line in lines):
        failures.append("the sound was not heard at one offset (check-sound above)")
    heard_s, offset = first
    figures["sound_heard_s"] = heard_s
    if heard_s < seconds - 3:
        failures.append("only %.1f s of sound heard" % heard_s)

    # Context time against the page's clock, fitted between the output's stalls.
    stamps = sorted({(s[0], s[1]) for s in played["stamps"]})
    if len(stamps) < 100:
        failures.append("only %d output timestamps" % len(stamps))
        return failures, figures
    runs, steps = judge.clock_runs(stamps)
    fits = []
    for run in runs:
        if len(run) >= 20:
            a, b, _ = judge.line_fit([s[0] for s in run], [s[1] for s in run])
            fits.append((run[0][1], run[-1][1], a, b))
    figures["output_stalls_ms"] = [round(step, 1) for step in steps]
    steps_at = [run[0][1] for run in runs[1:]]

    def stream_seconds_heard_at(ms):
        for begin, end, a, b in fits:
            if begin + NEAR_STALL_MS <= ms <= end - NEAR_STALL_MS:
                frame = (ms - a) / b * judge.RATE
                piece = [p for p in placed if p[0] <= frame][-1:]
                if not piece:
                    return None
                context_frame, index = piece[0]
                return (index + frame - context_frame - offset) / judge.RATE
        return None

    clock_errors, heard_errors, catching_up = [], [], []
    with open(os.path.join(keep, "clock-vs-sound.txt"), "w") as table:
        table.write("# shown (page ms) | clock s | sound heard s | clock - sound ms | frame heard - sound ms"
                    " | after a stall\n")
        for fields in log:
            shown_ms = fields[0] / 1e6
            truth = stream_seconds_heard_at(shown_ms)
            if truth is None or truth < 0.5:
                continue
            error = fields[7] / 10.0 * 1000.0 - truth * 1000.0
            after_stall = any(at <= shown_ms <= at + CATCH_UP_MS for at in steps_at)
            (catching_up if after_stall else clock_errors).append(error)
            heard = fields[2] / judge.RATE * 1000.0 - truth * 1000.0 if fields[2] >= 0 else float("nan")
            if fields[2] >= 0 and not after_stall:
                heard_errors.append(heard)
            table.write("%.1f %.4f %.4f %+.2f %+.2f %s\n"
                        % (shown_ms, fields[7] / 10.0, truth, error, heard, "yes" if after_stall else "no"))
    figures["frames_catching_up_after_a_stall"] = len(catching_up)
    if catching_up:
        figures["clock_vs_sound_ms_worst_catching_up"] = max(catching_up, key=abs)
    figures["frames_judged"] = len(clock_errors)
    if len(clock_errors) < seconds * 2:
        failures.append("only %d frames could be judged against the sound" % len(clock_errors))
        return failures, figures
    figures["clock_vs_sound_ms_median"] = statistics.median(clock_errors)
    figures["clock_vs_sound_ms_min"] = min(clock_errors)
    figures["clock_vs_sound_ms_max"] = max(clock_errors)
    if heard_errors:
        figures["heard_vs_sound_ms_p95"] = judge.percentile([abs(e) for e in heard_errors], 95)
    out = [e for e in clock_errors if abs(e) > FRAME_MS]
    if out:
        failures.append("the picture's clock was out of a frame of the sound in %d of %d frames (worst %+.1f ms)"
                        % (len(out), len(clock_errors), max(out, key=abs)))
    return failures, figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page_dir")
    parser.add_argument("soundtrack")
    parser.add_argument("probe")
    parser.add_argument("--seconds", type=float, default=22.0)
    parser.add_argument("--whole", action="store_true")
    parser.add_argument("--keep", help="a folder to keep the tap's recording and the frame log in")
    args = parser.parse_args()
    keep = args.keep or tempfile.mkdtemp(prefix="quillane-page-play-")
    os.makedirs(keep, exist_ok=True)
    seconds = 240.0 if args.whole else args.seconds
    played = play(args.page_dir, seconds, args.whole)
    with open(os.path.join(keep, "frames.log"), "w") as out:
        out.write("\n".join(played["frame_log"]) + "\n")
    failures, figures = judge_play(played, args.probe, args.soundtrack, min(seconds, 225.0), args.whole, keep)
    for key, value in figures.items():
        print("%s: %s" % (key, "%.3f" % value if isinstance(value, float) else value))
    for failure in failures:
        print("FAILED: " + failure)
    print("kept in " + keep)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
