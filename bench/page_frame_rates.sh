#!/usr/bin/env bash
# The browser release's frame rate in each window of the timeline against the
# program's own on the same machine, one after the other in one run: the
# native build drawing on Mesa's llvmpipe (SDL's offscreen driver, an 800x600
# window, no sound server), then the page in headless Chromium (WebGL 2 on
# SwiftShader), both played whole. The page's play is judged as
# scripts/check-web.sh judges one (with --whole: heard whole, ended at 225 s).
# Usage: bash bench/page_frame_rates.sh   (needs scripts/build-web.sh's zip)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quillane quillane_media_data live_probe >/dev/null
version=$(project_version .)
archive=build/web/quillane-$version-web.zip
[ -f "$archive" ] || { echo "no $archive: run scripts/build-web.sh first" >&2; exit 1; }
# The logs and the page's recording stay for a second look.
out=$repo/build/bench-page
rm -rf "$out"
mkdir -p "$out"
unzip -q "$archive" -d "$out"

echo "load before the native play: $(cut -d' ' -f1-3 /proc/loadavg)"
SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy build/release/src/driver/quillane -C build/release --windowed \
  --frame-log "$out/native.log" >/dev/null 2>&1
echo "load before the page's play: $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
/usr/bin/python3 tests/web/page_play_test.py "$out/quillane-$version-web" build/release/data/morvane.mp3 \
  build/release/tests/live/live_probe --whole --keep "$out/page" || status=$?
/usr/bin/python3 bench/window_frame_rates.py native="$out/native.log" page="$out/page/frames.log"
echo "kept in $out"
exit "$status"
