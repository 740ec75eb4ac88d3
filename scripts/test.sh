#!/usr/bin/env bash
# Installs everything the tests need, builds the release preset and runs every
# test; at the end, passing or failing, every play a live test played again and why.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
cmake --preset release
cmake --build --preset release
# Replays from an earlier run are not this one's.
rm -rf build/release/replays
status=0
ctest --preset release || status=$?
bash scripts/lib/print-replays.sh build/release
exit "$status"
