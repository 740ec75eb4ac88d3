#!/usr/bin/env bash
# Checks the browser release as a viewer meets it: the archive unpacked
# afresh and served from 127.0.0.1 as static files, in headless Chromium
# (WebGL 2 on SwiftShader, sound kept from any sound server). There
#   - the page's fixed-step mode renders the golden instants as the
#     references show them (the golden-frame test's own measure and
#     tolerance, the page its program);
#   - a play through the start screen and a click, of SECONDS, with a tap
#     after the sound output: the sound heard whole at one offset, and the
#     picture's clock within a frame of it, as the live rig judges a play;
#   - a play as a player: from ?start=222 with ?loop across the wrap, then
#     paused and jumped by the keys, judged from the frame log.
# HOST_BUILD is a release build with the tests (build/release), whose golden
# test and rig probe judge.
#
# usage: scripts/check-web.sh [HOST_BUILD [SECONDS]]   (build/release 22)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh
host_build=$(realpath "${1:-build/release}")
seconds=${2:-22}

version=$(project_version .)
name=quillane-$version-web
archive=$repo/build/web/$name.zip
[ -f "$archive" ] || { echo "no $archive: run scripts/build-web.sh first" >&2; exit 1; }
cmake --build "$host_build" -j 2 --target golden_frames_tests live_probe quillane_media_data >/dev/null

fail() { echo "web: FAIL: $*" >&2; exit 1; }
note() { echo "web: $*"; }

folder=$(mktemp -d /tmp/quillane-web.XXXXXX)
trap 'rm -rf "$folder"' EXIT
unzip -q "$archive" -d "$folder"
page=$folder/$name

started=$SECONDS
QUILLANE_GOLDEN_PROGRAM="/usr/bin/python3 $repo/tests/web/page_shots.py $page" \
  "$host_build/tests/golden/golden_frames_tests" --gtest_brief=1 \
  --gtest_filter=GoldenFrames.EveryWindowLooksAsItsReferences ||
  fail "the page's frames differ from the golden references"
note "the golden instants rendered by the page match their references ($((SECONDS - started)) s)"

started=$SECONDS
/usr/bin/python3 tests/web/page_play_test.py "$page" "$host_build/data/morvane.mp3" "$host_build/tests/live/live_probe" \
  --seconds "$seconds" --keep "$folder/play" || fail "the play in the page failed (above)"
note "$seconds s played in the page, heard whole and in step ($((SECONDS - started)) s)"

started=$SECONDS
/usr/bin/python3 tests/web/page_player_test.py "$page" || fail "the page as a player failed (above)"
note "the page played from ?start=222 with ?loop across the wrap, paused and jumped by the keys ($((SECONDS - started)) s)"
