#!/usr/bin/env bash
# The golden-frame tests of two release builds, timed side by side in one run
# (the GL 1.1 program's and the GL layer's), each build's test against its own
# program, interleaved: before, after, before, after. For the time it takes to
# reach the golden instants: from 0 every frame, or directly.
#
# usage: bench/golden_times.sh BEFORE_BUILD AFTER_BUILD   (release builds with the tests)
set -euo pipefail
before=$(realpath "$1")
after=$(realpath "$2")
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
printf '%-44s %10s %10s %8s\n' test before after ratio
for test in EveryWindowLooksAsItsReferences LayerBuildLooksAsItsReferences; do
  declare -A took=()
  for build in "$before" "$after"; do
    started=$(date +%s.%N)
    "$build/tests/golden/golden_frames_tests" --gtest_brief=1 --gtest_filter="GoldenFrames.$test" >/dev/null ||
      echo "golden_times: $test failed in $build" >&2
    took[$build]=$(echo "$(date +%s.%N) - $started" | bc)
  done
  printf '%-44s %9.1fs %9.1fs %7.1fx\n' "$test" "${took[$before]}" "${took[$after]}" \
    "$(echo "${took[$before]} / ${took[$after]}" | bc -l)"
done
