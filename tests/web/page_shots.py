#!/usr/bin/python3
"""Renders frame shots with the browser release's page in headless Chromium,
taking the program's own options, so that the golden-frame test renders
through it (QUILLANE_GOLDEN_PROGRAM="page_shots.py PAGE_DIR"):

usage: page_shots.py PAGE_DIR --shots OUT_DIR --at 7,12.5 --fps 20

PAGE_DIR holds the unpacked release (index.html and the rest). The page
renders every pass from 0 in fixed steps, as the program does, and hands the
shots back as PNG files; they are written to OUT_DIR under their own names.
Exits 0 when every shot was written."""

import argparse
import base64
import os
import sys
import time

import browser

# SwiftShader renders some 20 passes a second: the last instant, 221 s at
# 20 passes a second, is 4420 passes away.
PASSES_PER_SECOND_AT_WORST = 5.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("page_dir")
    parser.add_argument("--shots", required=True)
    parser.add_argument("--at", required=True)
    parser.add_argument("--fps", default="20")
    args = parser.parse_args()

    last = max(float(t) for t in args.at.split(","))
    allowed = 120 + last * float(args.fps) / PASSES_PER_SECOND_AT_WORST
    started = time.monotonic()
    with browser.serve(args.page_dir) as base, browser.chromium() as driver:
        driver.set_script_timeout(60)
        driver.get(base + "index.html?shots=%s&fps=%s" % (args.at, args.fps))
        stage = None
        while stage not in ("shots-done", "shots-failed"):
            if time.monotonic() - started > allowed:
                print("page_shots: the page was still at '%s' after %.0f s" % (stage, allowed), file=sys.stderr)
                return 1
            time.sleep(0.5)
            stage = driver.execute_script("return window.quillaneStage;")
        shots = driver.execute_script("return window.quillaneShots;")
        messages = driver.execute_script("return window.quillaneMessages;")
    os.makedirs(args.shots, exist_ok=True)
    for name, url in shots.items():
        with open(os.path.join(args.shots, name), "wb") as out:
            out.write(base64.b64decode(url.split(",", 1)[1]))
    print("page_shots: %d shots in %.0f s (%s)" % (len(shots), time.monotonic() - started, stage), file=sys.stderr)
    for message in messages:
        print("page_shots: the page said: " + message, file=sys.stderr)
    return 0 if stage == "shots-done" else 1


if __name__ == "__main__":
    sys.exit(main())
