#!/usr/bin/env bash
# Builds the sound output's probe page into DIR (default build/web-sound/probe):
# audio_probe.html with its JS and wasm, Debian's emscripten set up as the
# browser build sets it up.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$repo/build/web-sound/probe}
. "$repo/scripts/lib/emscripten.sh"
mkdir -p "$out"
out=$(realpath "$out")
emscripten_env "$out/cache"
cmake -DIN="$repo/src/sound/web_audio_worklet.js" -DOUT="$out/gen/sound/web_audio_worklet_source.h" \
  -P "$repo/src/sound/embed_worklet.cmake"
sources=(
  "$repo/tests/web/audio_probe.cpp"
  "$repo/src/sound/audio_backend.cpp"
  "$repo/src/sound/web_audio_backend.cpp"
)
em++ -std=c++20 -O2 -Wall -Wextra -Wpedantic -Wshadow -Werror \
  -I"$repo/src" -I"$out/gen" "${sources[@]}" \
  -sEXPORTED_FUNCTIONS=_main -sEXPORTED_RUNTIME_METHODS=UTF8ToString -sALLOW_MEMORY_GROWTH=1 \
  -o "$out/audio_probe.js"
cp "$repo/tests/web/audio_probe.html" "$out/"
echo "$out/audio_probe.html"
