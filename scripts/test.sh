#!/usr/bin/env bash
# Installs everything the tests need, builds the release preset and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh all
cmake --preset release
cmake --build --preset release
ctest --preset release
