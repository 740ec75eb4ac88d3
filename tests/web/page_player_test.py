#!/usr/bin/python3
"""Plays the browser release in headless Chromium as a player: from
?start=222 with ?loop, across the wrap at 225 s, then with the keys Space
(2 s paused), Space, ArrowRight, ArrowLeft and Home. Judged from the page's
frame log: the first frame at the start asked for, the clock back at 0 after
the wrap, the clock standing while paused (no frame is drawn) and going on
where it stood, and each jump landing where it should.

usage: page_player_test.py PAGE_DIR

Prints what it found; exits 0 when every step did as it should, 1 otherwise."""

import sys
import time

from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

import browser

# The picture's clock moves with the time that passes; a jump is where it
# moved otherwise by this much (tenths of a second). A pause goes on from
# the clock's reading when it was asked for, up to a slow frame past the
# frame shown then: no jump.
CUT_TENTHS = 5.0


def wait_for(driver, stage, seconds):
    deadline = time.monotonic() + seconds
    while driver.execute_script("return window.quillaneStage;") != stage:
        if time.monotonic() > deadline:
            raise RuntimeError("the page never reached '%s'" % stage)
        time.sleep(0.1)


def frames(driver):
    """(monotonic ns, clock tenths) of every pass so far."""
    result = []
    for line in driver.execute_script("return window.quillaneFrameLog;"):
        fields = line.split()
        if len(fields) >= 2 and fields[0].isdigit():
            result.append((int(fields[0]), float(fields[1])))
    return result


def parts(log):
    """Stretches of the log between jumps of the clock. A clock that stood
    while time passed (a pause, or the page waiting for its sound to start
    after a jump) is no jump."""
    result = []
    for i, (ns, tenths) in enumerate(log):
        moved = tenths - log[i - 1][1] if i else 0.0
        if i == 0 or (abs(moved) >= CUT_TENTHS and abs(moved - (ns - log[i - 1][0]) / 1e8) >= CUT_TENTHS):
            result.append([(ns, tenths)])
        else:
            result[-1].append((ns, tenths))
    return result


def longest_stand(part):
    """The most time (ns) that passed between two frames of a part beyond what
    the clock moved, and where."""
    longest = (0, 0.0)
    for (ns0, t0), (ns1, t1) in zip(part, part[1:]):
        held = (ns1 - ns0) - (t1 - t0) * 1e8
        if held > longest[0]:
            longest = (held, t0)
    return longest


def main():
    page_dir = sys.argv[1]
    failures = []
    with browser.serve(page_dir) as base, browser.chromium() as driver:
        driver.get(base + "index.html?frame-log&start=222&loop")
        wait_for(driver, "ready", 120)
        if not driver.execute_script("return document.getElementById('loop').checked;"):
            failures.append("?loop did not check the start screen's loop")
        driver.find_element(By.ID, "play").click()
        wait_for(driver, "playing", 30)
        time.sleep(6.0)  # 222 s to the end, and on from 0
        canvas = driver.find_element(By.ID, "canvas")
        for key, wait in ((Keys.SPACE, 2.0), (Keys.SPACE, 1.5), (Keys.ARROW_RIGHT, 1.5), (Keys.ARROW_LEFT, 1.5),
                          (Keys.HOME, 1.5)):
            canvas.send_keys(key)
            time.sleep(wait)
        log = frames(driver)
        stage = driver.execute_script("return window.quillaneStage;")
    found = parts(log)
    for k, part in enumerate(found):
        print("part %d: %.2f s to %.2f s, %d frames%s" % (
            k + 1, part[0][1] / 10, part[-1][1] / 10, len(part),
            "" if k == 0 else ", %.0f ms after the frame before" % ((part[0][0] - found[k - 1][-1][0]) / 1e6)))
    if stage != "playing":
        failures.append("the page was at '%s', not playing on" % stage)
    # Play from 222 s, the wrap to 0 (paused in it), then Right, Left and Home.
    if len(found) != 5:
        failures.append("%d parts of play, not 5" % len(found))
    else:
        first, wrapped, right, left, home = found
        if abs(first[0][1] - 2220) > 5:
            failures.append("the first frame at %.2f s, not 222 s" % (first[0][1] / 10))
        if first[-1][1] < 2245 or wrapped[0][1] > 5:
            failures.append("no wrap from the end to 0")
        stood_ns, at = longest_stand(wrapped)
        print("paused: the clock stood %.0f ms at %.2f s" % (stood_ns / 1e6, at / 10))
        if not 1500e6 <= stood_ns <= 4000e6:
            failures.append("the pause held the clock %.0f ms, not about 2 s" % (stood_ns / 1e6))
        # 5 s from the clock's reading when the key came: on a page drawing a
        # few frames a second, up to a second past the last frame shown.
        for name, before, after, jump in (("Right", wrapped, right, 50), ("Left", right, left, -50)):
            if not -1 <= after[0][1] - (before[-1][1] + jump) <= 10:
                failures.append("%s went from %.2f s to %.2f s" % (name, before[-1][1] / 10, after[0][1] / 10))
        if home[0][1] > 3:
            failures.append("Home went to %.2f s, not 0" % (home[0][1] / 10))
    for failure in failures:
        print("FAILED: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
