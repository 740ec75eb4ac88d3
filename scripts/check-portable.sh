#!/usr/bin/env bash
# Checks the portable release as another distribution meets it: in a minimal
# Debian root of the release named (bullseye: Debian 11, glibc 2.31; trixie:
# Debian 13) holding only what a desktop has (GL, EGL, Mesa's drivers, X11,
# PulseAudio's and ALSA's client libraries), the archive unpacked there must
#   - tell its version;
#   - link nothing but glibc and the GL library, and want no newer glibc than 2.31;
#   - render the golden instants as the references show them (the golden-frame
#     test's own measure and tolerance);
#   - capture 3 s into a video that plays;
#   - play 20 s on the live rig's sound server and X server, heard.
# HOST_BUILD is a release build with the tests (build/release), whose golden
# test and rig probe judge. Needs root (debootstrap, chroot), through sudo.
#
# usage: scripts/check-portable.sh [HOST_BUILD [RELEASE...]]   (build/release bullseye trixie)
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh
. scripts/lib/capture-check.sh

host_build=$(realpath "${1:-build/release}")
shift || true
releases=("$@")
[ ${#releases[@]} -gt 0 ] || releases=(bullseye trixie)

version=$(project_version .)
name=quillane-$version-linux-x86_64
archive=$repo/build/portable/$name.tar.gz
[ -f "$archive" ] || { echo "no $archive: run scripts/build-portable.sh first" >&2; exit 1; }
cmake --build "$host_build" -j 2 --target golden_frames_tests live_probe >/dev/null
# The test roots are kept in the release cache beside the build root.
cache_root=$(release_cache_dir)
lock_release_cache "$cache_root"

fail() { echo "portable: FAIL: $*" >&2; exit 1; }
note() { echo "portable: $*"; }

# What the program may be linked to: glibc's libraries, the loader and the
# system's GL. Everything else is inside it.
allowed_needed='^(libc|libm|libdl|libpthread|librt|libGL)\.so\.[0-9]+$|^ld-linux-x86-64\.so\.2$'
program=$(mktemp -d /tmp/quillane-portable.XXXXXX)
trap 'rm -rf "$program"' EXIT
tar -C "$program" -xzf "$archive"
binary=$program/$name/bin/quillane
needed=$(readelf -d "$binary" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
unexpected=$(grep -Ev "$allowed_needed" <<<"$needed" || true)
[ -z "$unexpected" ] || fail "the program is linked to $(tr '\n' ' ' <<<"$unexpected")"
newest=$(objdump -T "$binary" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -n1)
[ "$(printf '%s\n' "$newest" GLIBC_2.31 | sort -V | tail -n1)" = GLIBC_2.31 ] ||
  fail "the program wants $newest, newer than Debian 11's glibc 2.31"
note "links only $(tr '\n' ' ' <<<"$needed")and wants glibc up to ${newest#GLIBC_}"

for release in "${releases[@]}"; do
  case $release in
  bullseye) alsa=libasound2 ;;
  *) alsa=libasound2t64 ;;
  esac
  root=$cache_root/portable/test-root-$release
  started=$SECONDS
  make_debian_root "$root" "$release" libgl1 libegl1 libgl1-mesa-dri libx11-6 libxext6 libpulse0 "$alsa"
  note "$release: root ready in $((SECONDS - started)) s"
  # A fresh copy of the archive each time.
  as_root rm -rf "$root/opt/quillane"
  as_root mkdir -p "$root/opt/quillane"
  as_root tar -C "$root/opt/quillane" -xzf "$archive"
  inside=/opt/quillane/$name/quillane
  run=(bash "$repo/scripts/lib/in-root.sh" "$root" --bind /tmp:/tmp --)

  answer=$("${run[@]}" "$inside" --version) || fail "$release: --version failed: $answer"
  [[ $answer == *"$version"* ]] || fail "$release: --version says '$answer'"
  note "$release: --version: $answer"

  started=$SECONDS
  TMPDIR=/tmp QUILLANE_GOLDEN_PROGRAM="${run[*]} $inside" "$host_build/tests/golden/golden_frames_tests" \
    --gtest_brief=1 || fail "$release: the frames differ from the golden references"
  note "$release: the golden instants match their references ($((SECONDS - started)) s)"

  video=$(mktemp -d /tmp/quillane-portable-capture.XXXXXX)
  SDL_VIDEODRIVER=offscreen "${run[@]}" "$inside" --capture "$video/three.mp4" --duration 3 2>/dev/null ||
    fail "$release: the capture failed"
  problem=$(capture_problem "$video/three.mp4" 180)
  [ -z "$problem" ] || fail "$release: $problem"
  rm -rf "$video"
  note "$release: a 3 s capture plays: H.264 and AAC, 180 frames"

  RIG_PLAYER_ROOT=$root RIG_PLAYER=$inside bash tests/live/live_rig.sh "$host_build" sound 20 ||
    fail "$release: the live play was not heard whole"
  note "$release: 20 s played live and heard"
done
note "passed in ${releases[*]}"
