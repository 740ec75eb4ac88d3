#!/usr/bin/env bash
# The portable builds read the Debian mirror from apt's own sources: one-line
# and deb822 files, options in brackets, the security archive passed over.
set -euo pipefail
. "$(dirname "$0")/../../scripts/lib/source-packages.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
expect() {
  local got
  got=$(debian_mirror "$work/$1" 2>/dev/null) || got="(none)"
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1: got '$got', expected '$2'"
    failures=$((failures + 1))
  fi
}

mkdir -p "$work/deb822/sources.list.d"
cat >"$work/deb822/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main

Types: deb deb-src
URIs: http://mirror.example/debian/
Suites: bookworm bookworm-updates
Components: main
SOURCES
expect deb822 http://mirror.example/debian

mkdir -p "$work/oneline/sources.list.d"
cat >"$work/oneline/sources.list" <<'SOURCES'
# a comment: deb http://commented.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] http://security.example/debian-security bookworm-security main
deb [arch=amd64] http://mirror.example/debian bookworm main
SOURCES
expect oneline http://mirror.example/debian

mkdir -p "$work/empty/sources.list.d"
expect empty "(none)"

[ "$failures" -eq 0 ] && echo "the mirror is read from every form of apt's sources"
exit $((failures > 0))
