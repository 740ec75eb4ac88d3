#!/usr/bin/env bash
# Prints every replay the tests wrote down under the build folders given
# (their replays/*.txt), with a count, none too.
# usage: print-replays.sh BUILD_DIR...
set -uo pipefail
lines=()
for build in "$@"; do
  for record in "$build"/replays/*.txt; do
    [ -f "$record" ] || continue
    while IFS= read -r line; do lines+=("$line"); done <"$record"
  done
done
echo
echo "Replays: ${#lines[@]}"
[ ${#lines[@]} -eq 0 ] || printf '  %s\n' "${lines[@]}"
