#!/usr/bin/env bash
# Checks the Windows release as a Windows desktop meets it, under Wine
# (64-bit) on this machine's own X and sound servers. The archive is unpacked
# afresh into a folder whose path has non-ASCII characters, and there
#   - quillane.exe renders the golden instants as the references show them
#     (the golden-frame test's own measure and tolerance);
#   - a 3 s capture plays: H.264 and AAC, 180 frames, decoding cleanly;
#   - on the live rig (scenario windows): no data gives one message box and
#     status 1; full screen switches to 800x600 and back; a play in a window
#     is heard at one constant offset and Escape ends it with status 0;
#   - with "sync", the live rig's timing play, in a window, under Wine: its
#     figures are shown, not judged.
# HOST_BUILD is a release build with the tests (build/release), whose golden
# test and rig probe judge.
#
# usage: scripts/check-windows.sh [HOST_BUILD [SECONDS [sync]]]   (build/release 60)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/capture-check.sh
. scripts/lib/source-packages.sh
host_build=$(realpath "${1:-build/release}")
seconds=${2:-60}
with_sync=${3:-}

version=$(project_version .)
name=quillane-$version-win64
archive=$repo/build/windows/$name.zip
[ -f "$archive" ] || { echo "no $archive: run scripts/build-windows.sh first" >&2; exit 1; }
cmake --build "$host_build" -j 2 --target golden_frames_tests live_probe >/dev/null

fail() { echo "windows: FAIL: $*" >&2; exit 1; }
note() { echo "windows: $*"; }

folder=$(mktemp -d /tmp/quillane-windows.XXXXXX)
xvfb=""
finish() {
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
  rm -rf "$folder"
}
trap finish EXIT
unpacked="$folder/Démo ünd Ωmega"
mkdir -p "$unpacked"
unzip -q "$archive" -d "$unpacked"
exe=$unpacked/$name/quillane.exe

# One Wine prefix for every check, made once and kept beside the build.
export WINEPREFIX=$repo/build/windows/wine-prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  started=$SECONDS
  "$wine" wineboot -i >/dev/null 2>&1 || fail "Wine could not make its prefix in $WINEPREFIX"
  wineserver -w
  note "Wine's prefix made in $((SECONDS - started)) s"
fi

answer=$("$wine" "$exe" --version | tr -d '\r') || fail "--version failed: $answer"
[[ $answer == *"$version"* ]] || fail "--version says '$answer'"
note "--version: $answer"
# Wine's server keeps the display its first program met (none here) for a few
# seconds after the last one: the next ones must meet the X server below.
wineserver -w

# Frame shots and captures draw in a window never shown, on an X server.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$folder/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [ -s "$folder/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$folder/display")

started=$SECONDS
TMPDIR=/tmp QUILLANE_GOLDEN_PROGRAM="$wine '$exe'" "$host_build/tests/golden/golden_frames_tests" \
  --gtest_brief=1 || fail "the frames differ from the golden references"
note "the golden instants match their references ($((SECONDS - started)) s)"

video="$folder/vidéo"
mkdir -p "$video"
started=$SECONDS
"$wine" "$exe" --capture "$video/three.mp4" --duration 3 >/dev/null 2>"$folder/capture.err" ||
  fail "the capture failed: $(cat "$folder/capture.err")"
problem=$(capture_problem "$video/three.mp4" 180)
[ -z "$problem" ] || fail "$problem"
note "a 3 s capture into a non-ASCII path plays: H.264 and AAC, 180 frames ($((SECONDS - started)) s)"
# Windows will not rename a file over another: the finished video must still
# take the old one's place.
"$wine" "$exe" --capture "$video/three.mp4" --duration 1 >/dev/null 2>"$folder/capture.err" ||
  fail "a capture over an existing file failed: $(cat "$folder/capture.err")"
problem=$(capture_problem "$video/three.mp4" 60)
[ -z "$problem" ] || fail "a capture over an existing file: $problem"
leftovers=$(find "$video" -name '*.partial-*')
[ -z "$leftovers" ] || fail "a capture left $leftovers"
note "a 1 s capture replaced it: 60 frames, nothing left beside it"

# Ctrl+C: Wine hands SIGINT to a console program as Ctrl+C. (A background
# job starts with SIGINT ignored; a console's Ctrl+C meets it at its default.)
env --default-signal=INT "$wine" "$exe" --capture "$video/stopped.mkv" --duration 60 >/dev/null 2>"$folder/stopped.err" &
player=$!
for _ in $(seq 600); do
  grep -q 'capture [1-9][0-9]*%' "$folder/stopped.err" && break
  sleep 0.1
done
kill -INT "$player"
status=0
wait "$player" || status=$?
[ "$status" = 130 ] || fail "Ctrl+C during a capture: status $status: $(cat "$folder/stopped.err")"
grep -q "interrupted by Ctrl+C" "$folder/stopped.err" || fail "Ctrl+C during a capture: $(cat "$folder/stopped.err")"
problem=$(capture_problem "$video/stopped.mkv")
[ -z "$problem" ] || fail "Ctrl+C during a capture: $problem"
duration=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$video/stopped.mkv")
note "Ctrl+C during a capture: status 130, a video of $duration s that plays"
kill "$xvfb" 2>/dev/null || true
xvfb=""
wineserver -w

# Wine's PulseAudio driver queues a few 10 ms periods in the server and gives its
# threads no priority over the renderer's: on two busy cores most minutes
# lost 1 to 24 ms. The rig plays with the usual remedy for Wine, a 60 ms
# queue, with which the plays measured here lost nothing. A play that fails
# on its sound alone is still played once more, and says so; any other
# failure, or a second loss, fails.
live_play() {
  RIG_WINE_EXE=$exe RIG_WINE_PREFIX=$WINEPREFIX bash tests/live/live_rig.sh "$host_build" windows "$seconds" |
    tee "$folder/live.log"
}
# A replay is written down in HOST_BUILD/replays/, where CI prints it.
replay_record=$host_build/replays/windows_live.txt
mkdir -p "$host_build/replays"
rm -f "$replay_record"
if ! live_play; then
  grep -q '^sound: FAIL' "$folder/live.log" || fail "the live play under Wine failed"
  why="the live play under Wine lost sound: $(grep -E '^(sound: dropouts|rig: the machine)' "$folder/live.log" | tr '\n' ';')"
  echo "windows_live: $why" >>"$replay_record"
  note "$why; playing it once more"
  live_play || fail "the live play under Wine failed twice"
fi
# The timing figures under Wine are measured and shown; the native goal of a
# frame at 60 fps is not asked of them (Wine's picture path adds its own delay).
if [ "$with_sync" = sync ]; then
  if ! RIG_WINE_EXE=$exe RIG_WINE_PREFIX=$WINEPREFIX bash tests/live/live_rig.sh "$host_build" sync "$seconds" |
    tee "$folder/sync.log"; then
    grep -q '^sync: FAIL' "$folder/sync.log" || fail "the timing play under Wine failed"
    note "the timing play under Wine missed the native goal of a frame (figures above)"
  fi
fi
note "passed"
