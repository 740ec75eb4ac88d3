#!/usr/bin/env bash
# Renders the golden instants again and makes them the references under
# tests/golden/frames. Each old | new | difference picture is written to
# build/release/tests/golden/review for a look before committing; commit a
# changed reference only with the reason it changed.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset release >/dev/null
cmake --build --preset release --target golden_frames_tests quillane quillane_media_data
mkdir -p tests/golden/frames
QUILLANE_GOLDEN_REFRESH=1 SDL_VIDEODRIVER=offscreen build/release/tests/golden/golden_frames_tests
echo "References written to tests/golden/frames; side by side in build/release/tests/golden/review"
git status --short tests/golden/frames
