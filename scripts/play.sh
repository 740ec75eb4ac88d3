#!/usr/bin/env bash
# Installs what playing needs, builds the program and its media (the play
# preset: no tests, no benchmarks, warnings not errors) and plays the
# presentation full screen. Where there is no display, it renders a video
# capture instead and says where.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh play
cmake --preset play >/dev/null
cmake --build --preset play
build=build/play
bin=$build/src/driver/quillane
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec "$bin" -C "$build" "$@"
fi
out="$PWD/$build/quillane.mp4"
echo "No display here: capturing the presentation to $out instead of playing (800x600, 60 fps)."
"$bin" -C "$build" --capture "$out"
echo "Capture written to $out"
