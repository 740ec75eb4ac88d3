#!/usr/bin/python3
"""Plays the sound output's probe page (tests/web/audio_probe.*) in headless
Chromium with a tap after the output, and judges the play: the tap heard the
rendered tone and clicks whole at one offset, the output's timestamps keep the
page clock's pace, and each report of the frame heard agrees with the tap.

usage: web_sound_probe_test.py PAGE_DIR [--seconds S] [--stall MS]
Exits 0 when the play passes, 1 when it does not; prints the figures."""

import argparse
import math
import sys
import time

from selenium.webdriver.common.by import By

import browser
import sound_judgement as judge

CLICK_EVERY = judge.RATE // 2
CLICK_AT = judge.RATE // 4
TONE_HZ = 441.0
TONE_LEVEL = 3000.0
# The picture is within a frame of the sound when the frame heard is known
# to half a frame (at 60 Hz) at worst; nearly every report does far better,
# as the output's timestamps do (a lone one was seen 4.2 ms off the line).
HEARD_TOLERANCE_MS = 8.0
HEARD_P95_MS = 1.0
# Where the page's timestamps place a stall of the output no closer than
# their own spacing (a slow frame's), reports that near are not judged.
NEAR_STALL_MS = 250.0
# The reports' middle must sit on the tap: a position off by a few frames
# moves it by that much (a frame is 0.023 ms), well beyond the jitter.
HEARD_BIAS_MS = 0.25


def expected_sample(position):
    if position % CLICK_EVERY == CLICK_AT:
        return 30000, -30000
    tone = int(TONE_LEVEL * math.sin(2.0 * math.pi * TONE_HZ * position / judge.RATE))
    return tone, tone


def follow_stream(runs):
    """Follows the stream through the tap's runs of context frames: every
    frame heard must be the next one rendered, and where it is not, the tap
    must be silent (the output starved) or the context's frames jump (it
    skipped blocks); the stream then goes on from the frame after the last
    one heard. Returns the offsets (context frame - position) from each
    resumption on, the frames judged, the clicks and the first fault."""
    result = {"offsets": [], "judged": 0, "clicks": 0, "resumed": 0, "unheard": 0, "fault": None}
    last = None  # the last position heard with sound
    offset = None

    def resume(first, left, right, i):
        # The frame after the last one heard (or the one after that, where the
        # tone itself is 0): the stream goes on where it stopped. A later one
        # means stream frames went out that were never heard.
        length = min(len(left) - i, 2048)
        for position in range(last + 1, last + 1 + 8192):
            candidate = first + i - position
            if all(expected_sample(first + k - candidate) == (left[k], right[k]) for k in range(i, i + length)):
                if position > last + 2:
                    result["unheard"] += position - last - 1
                return candidate
        return None

    previous_end = None
    for first, left, right in runs:
        i = 0
        n = len(left)
        if last is not None and first != previous_end:
            offset = resume(first, left, right, 0)
            if offset is None:
                result["fault"] = "after the context's frames jumped at %d the stream did not go on" % previous_end
                return result
            result["offsets"].append((first, offset))
            result["resumed"] += 1
        previous_end = first + n
        while i < n:
            frame = first + i
            silent = left[i] == 0 and right[i] == 0
            if offset is None:
                if not silent:
                    offset = frame - 1  # the tone's first frame with sound
                    result["offsets"].append((frame, offset))
                else:
                    i += 1
                continue
            want = expected_sample(frame - offset)
            if abs(left[i] - want[0]) <= 1 and abs(right[i] - want[1]) <= 1:
                if not silent:
                    last = frame - offset
                result["clicks"] += left[i] >= 20000
                result["judged"] += 1
                i += 1
                continue
            if not silent or last is None:
                result["fault"] = "the tap heard %d,%d at %.4f s of the stream, not %d,%d" % (
                    left[i], right[i], (frame - offset) / judge.RATE, want[0], want[1])
                return result
            while i < n and left[i] == 0 and right[i] == 0:
                i += 1
            if i == n:
                break
            offset = resume(first, left, right, i)
            if offset is None:
                result["fault"] = "after a silence at %.4f s the stream did not go on where it stopped" % (
                    last / judge.RATE)
                return result
            result["offsets"].append((first + i, offset))
            result["resumed"] += 1
    return result


def play(page_dir, seconds, stall):
    with browser.serve(page_dir) as base, browser.chromium() as driver:
        driver.get(base + "audio_probe.html?audiotap&stall=%d" % stall)
        deadline = time.monotonic() + 30
        button = driver.find_element(By.ID, "start")
        while not button.is_enabled():
            if time.monotonic() > deadline:
                raise RuntimeError("the probe page did not load")
            time.sleep(0.1)
        button.click()
        pieces = []
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            time.sleep(1.0)
            pieces += driver.execute_script(browser.TAP_PIECES_JS) or []
        # Stopped, the output counts nothing more; what it counted reaches
        # the page within a few of its looks, and the tap's last piece comes.
        driver.execute_script("Module._probe_stop();")
        time.sleep(0.5)
        driver.execute_script("if (globalThis.quillaneAudioTap) quillaneAudioTap.flush();")
        time.sleep(0.5)
        report = driver.execute_script("return probe.report();")
        report["tapUnderruns"] = driver.execute_script("return globalThis.quillaneAudioTap ? quillaneAudioTap.underruns : [];")
        pieces += driver.execute_script(browser.TAP_PIECES_JS) or []
        return report, pieces


def judge_play(report, pieces, seconds):
    failures = []
    figures = {}
    if report["failure"]:
        failures.append("the output failed: " + report["failure"])
    if report["sampleRate"] != judge.RATE:
        failures.append("the context runs at %s Hz" % report["sampleRate"])
    runs = judge.tap_runs(pieces)
    if not runs:
        failures.append("the tap recorded nothing")
        return failures, figures
    figures["tap_seconds"] = sum(len(run[1]) for run in runs) / judge.RATE
    walk = follow_stream(runs)
    figures["frames_judged"] = walk["judged"]
    figures["clicks"] = walk["clicks"]
    figures["stream_resumed"] = walk["resumed"]
    figures["stream_offsets"] = walk["offsets"]
    figures["output_underruns"] = [(u["frame"], u["frames"], bool(u.get("skipped"))) for u in report["tapUnderruns"]]
    offsets = walk["offsets"]
    figures["stream_frames_never_heard"] = walk["unheard"]
    if walk["fault"]:
        failures.append(walk["fault"])
    if walk["unheard"]:
        failures.append("%d frames of the stream went out and were never heard" % walk["unheard"])
    if not offsets:
        failures.append("the tap heard nothing of the stream")
        return failures, figures
    if walk["judged"] / judge.RATE < seconds - 3:
        failures.append("the tap heard only %.1f s of the stream" % (walk["judged"] / judge.RATE))
    # Every frame of time the stream lost (starved, or skipped by a late
    # context) must have been counted as an underrun, and nothing else.
    skipped = offsets[-1][1] - offsets[0][1] + walk["unheard"]
    figures["frames_lost"] = skipped

    # The output's timestamps: context time against performance.now(), fitted
    # run by run between stalls of the output (the machine's, not the page's).
    stamps = sorted({(s[1], s[2]) for s in report["stamps"] if s[1] > 0 and s[2] > 0})
    if len(stamps) < 100:
        failures.append("only %d output timestamps" % len(stamps))
        return failures, figures
    runs, steps = judge.clock_runs(stamps)
    fits = []
    residuals = []
    for run in runs:
        if len(run) < 20:
            continue
        a, b, r = judge.line_fit([s[0] for s in run], [s[1] for s in run])
        fits.append((run[0][1], run[-1][1], a, b))
        residuals += r
    figures["timestamps"] = len(stamps)
    figures["output_stalls_ms"] = [round(step, 1) for step in steps]
    figures["pace_ppm"] = (fits[0][3] / 1000.0 - 1.0) * 1e6 if fits else float("nan")
    figures["fit_residual_ms_p95"] = judge.percentile([abs(r) for r in residuals], 95)
    figures["fit_residual_ms_max"] = max(abs(r) for r in residuals)
    figures["output_latency_s"] = report["stamps"][-1][3]
    figures["base_latency_s"] = report["stamps"][-1][4]

    # Each report: position P heard at T. The tap puts P at context frame
    # P + offset, which the fit of the run T lies in puts at a time of the
    # page's clock. Reports near a stall are left out: no run's fit holds there.
    heard = report["heard"]
    errors = []
    for k in range(0, len(heard), 2):
        position, ticks_ms = heard[k], heard[k + 1]
        for begin, end, a, b in fits:
            if begin + NEAR_STALL_MS <= ticks_ms <= end - NEAR_STALL_MS:
                # The stretch of the stream the context frame heard then lies in.
                heard_frame = (ticks_ms - a) / b * judge.RATE
                offset = [o for f, o in offsets if f <= heard_frame + 1][-1:] or [offsets[0][1]]
                errors.append(ticks_ms - (a + b * (position + offset[0]) / judge.RATE))
                break
    figures["reports"] = len(heard) // 2
    figures["reports_judged"] = len(errors)
    if len(errors) < seconds * 20:
        failures.append("only %d reports of the frame heard could be judged" % len(errors))
    if errors:
        figures["heard_error_ms_median"] = judge.percentile(errors, 50)
        figures["heard_error_ms_p5"] = judge.percentile(errors, 5)
        figures["heard_error_ms_p95"] = judge.percentile(errors, 95)
        figures["heard_error_ms_max_abs"] = max(abs(e) for e in errors)
        figures["reports_off_by_more_than_1_ms"] = sum(1 for e in errors if abs(e) > 1.0)
        if abs(figures["heard_error_ms_median"]) > HEARD_BIAS_MS:
            failures.append("the reports of the frame heard were %.3f ms off the tap in the middle"
                            % figures["heard_error_ms_median"])
        p95 = judge.percentile([abs(e) for e in errors], 95)
        if p95 > HEARD_P95_MS:
            failures.append("one report in twenty of the frame heard was %.2f ms or more off the tap" % p95)
        if figures["heard_error_ms_max_abs"] > HEARD_TOLERANCE_MS:
            failures.append("a report of the frame heard was %.2f ms off the tap" % figures["heard_error_ms_max_abs"])
    figures["underruns"] = report["underruns"]
    figures["underrun_frames"] = report["underrunFrames"]
    # Skipped blocks are the machine's (the context was late), not the
    # program's: allowed, but each must be counted, and nothing else. Under
    # load the worklets' currentFrame was seen to jump by one to three blocks
    # and come back, the tap's stream whole across it; the output counts such
    # a jump as a skip, so short ones may stand for no loss at all.
    short = sum(u["frames"] for u in report["tapUnderruns"] if u.get("skipped") and u["frames"] <= 3 * 128)
    figures["context_skips"] = [u["frames"] for u in report["tapUnderruns"] if u.get("skipped")]
    if not skipped <= report["underrunFrames"] <= skipped + short:
        failures.append("%d underruns of %d frames counted, where the stream lost %d frames"
                        % (report["underruns"], report["underrunFrames"], skipped))
    return failures, figures


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page_dir")
    parser.add_argument("--seconds", type=float, default=22.0)
    parser.add_argument("--stall", type=int, default=0)
    args = parser.parse_args()
    report, pieces = play(args.page_dir, args.seconds, args.stall)
    failures, figures = judge_play(report, pieces, args.seconds)
    for key, value in figures.items():
        print("%s: %s" % (key, "%.3f" % value if isinstance(value, float) else value))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
