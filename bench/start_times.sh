#!/usr/bin/env bash
# How long live play takes from its launch to its first frame when it starts
# later (--start S): the instant reached as a run at 60 frames a second has
# it, and the soundtrack decoded that far, beside a start at 0 in the same
# run, a few rounds interleaved. Offscreen, with SDL's dummy sound driver.
#
# usage: bench/start_times.sh [BUILD [ROUNDS]]   (build/release 3)
set -euo pipefail
build=$(realpath "${1:-build/release}")
rounds=${2:-3}
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
log=$(mktemp /tmp/quillane-start.XXXXXX)
trap 'rm -f "$log"' EXIT
declare -A total=()
for ((round = 1; round <= rounds; round++)); do
  for start in 0 100 224; do
    rm -f "$log"
    launched=$("$build/tests/live/live_probe" now)
    "$build/src/driver/quillane" -C "$build" --windowed --start "$start" --frame-log "$log" >/dev/null 2>&1 &
    player=$!
    until grep -qE '^[0-9]+ ' "$log" 2>/dev/null; do sleep 0.02; done
    kill -TERM "$player"
    wait "$player" || true
    first=$(grep -m1 -E '^[0-9]+ ' "$log" | cut -d' ' -f1)
    ms=$(((first - launched) / 1000000))
    echo "round $round: --start $start: first frame $ms ms after the launch"
    total[$start]=$((${total[$start]:-0} + ms))
  done
done
for start in 100 224; do
  echo "--start $start: $((total[$start] / rounds)) ms on average, $(((total[$start] - total[0]) / rounds)) ms more than --start 0 ($((total[0] / rounds)) ms)"
done
