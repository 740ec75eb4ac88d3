#!/usr/bin/env bash
# Runs the unit tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (ctest --preset asan, built first). A failed test is run again, at most
# twice, only when what failed was LeakSanitizer's own tracer (it can crash on
# the GL driver's threads at exit, outside our code); any other failure fails
# at once. Each replay is written down, with the test and why, in
# build/asan/replays/asan_tests.txt, which CI prints.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/asan
record=$build/replays/asan_tests.txt
mkdir -p "$build/replays"
rm -f "$record"

# The output ctest logged for the test named, from its last run's log.
test_output() {
  awk -v name="$1" '
    $0 ~ "^[0-9]+/[0-9]+ Test: " name "$" { inside = 1; next }
    inside && /^<end of output>$/ { exit }
    inside { print }
  ' "$build/Testing/Temporary/LastTest.log"
}
# LeakSanitizer's tracer failing says this, and a leak found says otherwise.
tracer_crash() { grep -q "LeakSanitizer has encountered a fatal error" <<<"$1"; }

ctest --preset asan "$@" && exit 0
for round in 1 2; do
  failed=()
  while IFS= read -r line; do
    failed+=("${line#*:}")
  done <"$build/Testing/Temporary/LastTestsFailed.log"
  [ ${#failed[@]} -gt 0 ] || exit 1
  for name in "${failed[@]}"; do
    output=$(test_output "$name")
    if ! tracer_crash "$output"; then
      echo "asan: $name failed on its own (not LeakSanitizer's tracer): no replay" >&2
      exit 1
    fi
  done
  for name in "${failed[@]}"; do
    echo "asan_tests: $name: LeakSanitizer's tracer crashed at exit; run again ($round of 2)" | tee -a "$record"
  done
  # Test names are regular expressions to ctest: each is matched whole and literally.
  pattern=$(printf '%s\n' "${failed[@]}" | sed 's/[][\.*^$+?(){}|/]/\\&/g; s/.*/^&$/' | paste -sd'|')
  ctest --preset asan -R "$pattern" && exit 0
done
exit 1
