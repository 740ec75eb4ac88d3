#!/usr/bin/env bash
# Builds the Debian package from a release build and checks it as a user
# would meet it: lintian, the menu entry, the AppStream metadata and the
# manual page validate; the unpacked program reports the package's version and,
# started from an unrelated directory, finds its installed media and draws the
# same frames as the build tree. With QUILLANE_CHECK_INSTALL=1 (CI sets it when
# it runs as root) it also installs the package, plays frames from /usr/bin and
# removes it again, checking that nothing is left behind.
#
# usage: scripts/check-package.sh [BUILD_DIR]   (default build/release, already built)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(realpath "${1:-build/release}")
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy

passed=0
failed=0
pass() {
  passed=$((passed + 1))
  echo "ok: $*"
}
fail() {
  failed=$((failed + 1))
  echo "FAILED: $*"
}

work=$(mktemp -d /tmp/quillane-package.XXXXXX)
trap 'rm -rf "$work"' EXIT

# ---- the package --------------------------------------------------------------
version=$("$build/src/driver/quillane" --version | sed -n 's/^quillane //p')
arch=$(dpkg --print-architecture)
deb="$build/quillane_${version}_${arch}.deb"
rm -f "$build"/quillane_*.deb
(cd "$build" && cpack -G DEB >"$work/cpack.log" 2>&1) || {
  cat "$work/cpack.log"
  fail "cpack -G DEB"
}
if [ -f "$deb" ]; then pass "cpack made $(basename "$deb")"; else fail "no $deb"; fi
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] && pass "package version $version" ||
  fail "package version $(dpkg-deb -f "$deb" Version), program version $version"
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
echo "Installed-Size: $(dpkg-deb -f "$deb" Installed-Size) KiB; package $(stat -c %s "$deb") bytes"
case "$depends" in
*libsdl2*libmpg123* | *libmpg123*libsdl2*) pass "dependencies from dpkg-shlibdeps" ;;
*) fail "dependencies lack SDL2 or mpg123: $depends" ;;
esac

# ---- lintian --------------------------------------------------------------------
# No error and no warning is kept; the informational tags are printed.
if lintian --fail-on error,warning --display-level '>=info' "$deb"; then pass "lintian: no errors, no warnings"; else fail "lintian"; fi

# ---- the unpacked package -------------------------------------------------------
root="$work/root"
dpkg -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' | grep -v '/$' | sort
expected=(
  usr/bin/quillane
  usr/share/quillane/data/morvane.mp3
  usr/share/quillane/data/skyting2.jpg
  usr/share/applications/quillane.desktop
  usr/share/man/man6/quillane.6.gz
  usr/share/doc/quillane/README.md
  usr/share/doc/quillane/copyright
  usr/share/doc/quillane/changelog.gz
)
for size in 16 22 24 32 48 64 128 256 512; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/quillane.png")
done
missing=0
for file in "${expected[@]}"; do
  [ -f "$root/$file" ] || {
    echo "missing: $file"
    missing=1
  }
done
diff <(cd "$build/data" && ls) <(cd "$root/usr/share/quillane/data" && ls) || {
  echo "the installed media set is not the build's"
  missing=1
}
[ $missing -eq 0 ] && pass "every file is in the package" || fail "files missing from the package"

desktop-file-validate "$root/usr/share/applications/quillane.desktop" && pass "desktop-file-validate" ||
  fail "desktop-file-validate"
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
appstreamcli validate --no-net --pedantic "${metainfo[@]}" && pass "appstreamcli validate" ||
  fail "appstreamcli validate"
man_warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
  man --warnings -E UTF-8 -l -Tutf8 -Z "$root/usr/share/man/man6/quillane.6.gz" 2>&1 >/dev/null)
[ -z "$man_warnings" ] && pass "man -l renders without warnings" || fail "man -l: $man_warnings"
# Every option the program knows is in its manual page.
page=$(LC_ALL=C MANWIDTH=200 man -l "$root/usr/share/man/man6/quillane.6.gz" 2>/dev/null | col -b)
undocumented=""
for option in $("$build/src/driver/quillane" --help | awk '/^  -/ {print $1}' | tr , '\n'); do
  grep -qw -- "$option" <<<"$page" || undocumented+=" $option"
done
[ -z "$undocumented" ] && pass "the manual page names every option" || fail "not in the manual page:$undocumented"

unpacked_version=$("$root/usr/bin/quillane" --version)
[ "$unpacked_version" = "quillane $version" ] && pass "--version says $version" ||
  fail "--version says '$unpacked_version', the package is $version"

# The same frames from the unpacked program, started elsewhere, as from the
# build tree: it found the installed media, and wrote where it was asked.
times=5,62.5,131
"$build/src/driver/quillane" -C "$build" --shots "$work/reference" --at $times --fps 4 >/dev/null 2>&1
elsewhere="$work/elsewhere"
mkdir -p "$elsewhere"
if (cd "$elsewhere" && "$root/usr/bin/quillane" --shots shots --at $times --fps 4 >"$work/shots.log" 2>&1); then
  same=1
  for frame in 005.000.png 062.500.png 131.000.png; do
    cmp -s "$work/reference/$frame" "$elsewhere/shots/$frame" || {
      echo "differs or missing: $frame"
      same=0
    }
  done
  [ $same -eq 1 ] && pass "the unpacked program draws the build tree's frames" || fail "frames differ"
else
  cat "$work/shots.log"
  fail "the unpacked program failed"
fi

# ---- installed for real, then removed -------------------------------------------
if [ "${QUILLANE_CHECK_INSTALL:-0}" = 1 ]; then
  if dpkg-query -W -f='${Status}' quillane 2>/dev/null | grep -q 'install ok installed'; then
    fail "quillane is already installed here; not touching it"
  else
    if dpkg -i "$deb" >"$work/dpkg.log" 2>&1; then
      dpkg-query -L quillane | sort >"$work/files"
      (cd "$elsewhere" && rm -rf shots && /usr/bin/quillane --shots shots --at 5 --fps 4 >/dev/null 2>&1) &&
        cmp -s "$work/reference/005.000.png" "$elsewhere/shots/005.000.png" &&
        pass "installed: /usr/bin/quillane draws the build tree's frame" || fail "installed program"
    else
      cat "$work/dpkg.log"
      fail "dpkg -i"
      : >"$work/files"
    fi
    dpkg --purge quillane >>"$work/dpkg.log" 2>&1 || {
      cat "$work/dpkg.log"
      fail "dpkg --purge"
    }
    left=""
    while read -r path; do
      [ "$path" = /. ] && continue
      # Directories that other packages share stay, as they should.
      if [ -e "$path" ] && ! { [ -d "$path" ] && [ -n "$(dpkg-query -S "$path" 2>/dev/null)" ]; }; then
        left+=" $path"
      fi
    done <"$work/files"
    [ -z "$left" ] && pass "removing the package leaves nothing behind" || fail "left behind:$left"
  fi
fi

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
