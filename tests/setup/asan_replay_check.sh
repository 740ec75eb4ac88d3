#!/usr/bin/env bash
# The sanitizer tests play a failed test again only when LeakSanitizer's own
# tracer crashed, at most twice, and write each replay down; any other failure
# fails at once. Checked on a small project of scripted tests.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {
  if ! eval "$2"; then
    echo "FAIL: $1 ($2)"
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/scripts"
cp "$source_dir/scripts/asan-tests.sh" "$work/scripts/"
cat >"$work/CMakePresets.json" <<'PRESETS'
{"version": 6,
 "configurePresets": [{"name": "asan", "binaryDir": "${sourceDir}/build/asan", "generator": "Unix Makefiles"}],
 "testPresets": [{"name": "asan", "configurePreset": "asan", "output": {"outputOnFailure": true}}]}
PRESETS
tracer="echo '==1==LeakSanitizer has encountered a fatal error.'; exit 1"
# KIND: once (the tracer crashes on the first run only), always, or overflow.
run_case() {
  local kind=$1 status=0
  rm -rf "$work/build"
  cat >"$work/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(scripted NONE)
enable_testing()
add_test(NAME Suite.Passes COMMAND true)
add_test(NAME Suite.Tracer.Once COMMAND sh -c "if [ -f \${CMAKE_BINARY_DIR}/ran ]; then exit 0; fi; touch \${CMAKE_BINARY_DIR}/ran; $tracer")
if("$kind" STREQUAL "always")
  add_test(NAME Suite.Tracer.Always COMMAND sh -c "$tracer")
elseif("$kind" STREQUAL "overflow")
  add_test(NAME Suite.Overflow COMMAND sh -c "echo 'ERROR: AddressSanitizer: heap-buffer-overflow'; exit 1")
endif()
CMAKE
  (cd "$work" && cmake --preset asan >/dev/null && bash scripts/asan-tests.sh >"$work/$kind.out" 2>&1) || status=$?
  echo "$status"
}
record=$work/build/asan/replays/asan_tests.txt

status=$(run_case once)
check "a tracer crash once: passes" '[ "$status" = 0 ]'
check "a tracer crash once: one replay written down" '[ "$(grep -c "Suite.Tracer.Once: LeakSanitizer" "$record")" = 1 ]'

status=$(run_case always)
check "a tracer crash every time: fails" '[ "$status" = 1 ]'
check "a tracer crash every time: two replays of it" '[ "$(grep -c "Suite.Tracer.Always" "$record")" = 2 ]'

status=$(run_case overflow)
check "another failure: fails" '[ "$status" = 1 ]'
check "another failure: no replay" '[ ! -s "$record" ] && grep -q "Suite.Overflow failed on its own" "$work/overflow.out"'

[ "$failures" -eq 0 ] && echo "asan replays: every case as expected"
exit $((failures > 0))
