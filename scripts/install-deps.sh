#!/usr/bin/env bash
# Installs the Debian packages quillane needs.
#
# usage: scripts/install-deps.sh [play|portable|windows|web|all] [--list]
#   play     what building, playing and capturing need (scripts/play.sh)
#   portable that and what building the portable release adds
#            (scripts/build-portable.sh)
#   windows  play's set and what building the Windows release adds
#            (scripts/build-windows.sh)
#   web      play's set and what building the browser release adds
#            (scripts/build-web.sh)
#   all      all of those and what the tests, benchmarks, fuzzers, the live rig
#            and the package checks add (scripts/test.sh and CI); the default
#   --list print the packages of that set, one a line, and install nothing
set -euo pipefail

# To build the program and its media, play it and capture it.
play=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
  libjpeg-dev libpng-dev libmpg123-dev libmp3lame-dev libkissfft-dev
  libfreetype-dev fonts-dejavu-core
  libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  libcli11-dev
  # Headers only: the sound servers' client libraries and libdbus (for rtkit)
  # are opened at run time.
  libpulse-dev libpipewire-0.3-dev libdbus-1-dev
)

# What the portable release adds: a Debian 11 root to build in, and Debian's
# source packages unpacked.
portable=(debootstrap dpkg-dev)

# What the Windows release adds: the cross compiler (POSIX threads, for
# std::thread), its zlib, the assembler x264 and libjpeg-turbo use, Debian's
# source packages unpacked, and the archiver.
windows=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm dpkg-dev zip)

# What the browser release adds: Debian's emscripten (and binaryen, its
# optimiser), Debian's source packages unpacked, and the archiver.
web=(emscripten binaryen dpkg-dev zip)

# What the tests, benchmarks, fuzzers and package checks add.
tests=(
  git
  clang libclang-rt-14-dev
  ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  # The program's second build on OpenGL ES 3 through the GL layer, which
  # the tests hold against the GL 1.1 one.
  libgles-dev
  xvfb xauth
  lintian desktop-file-utils appstream man-db groff-base bsdextrautils
  # The live rig: a sound server with a null sink and its tools, a real X
  # server that can switch modes, X tools to drive and inspect windows, and
  # the core fonts SDL's message boxes draw with.
  pulseaudio pulseaudio-utils libx11-dev
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils xdotool xfonts-base
  # The live rig on PipeWire: the server, its session manager, its PulseAudio
  # server and tools, and the session bus WirePlumber needs.
  pipewire pipewire-pulse wireplumber pipewire-bin dbus-daemon dbus-bin
  # The live rig on Wayland: Weston (weston-info included) and its Xwayland.
  weston xwayland
  # The Windows release run under Wine (64-bit only).
  wine64 wine unzip
  # The browser's pages in a real browser: Chromium headless, driven through
  # its WebDriver by Python's Selenium.
  chromium chromium-driver python3-selenium
)

set_name=all
list=0
for arg in "$@"; do
  case "$arg" in
  play | portable | windows | web | all) set_name=$arg ;;
  --list) list=1 ;;
  *)
    echo "usage: $0 [play|portable|windows|web|all] [--list]" >&2
    exit 2
    ;;
  esac
done

packages=("${play[@]}")
case $set_name in
portable) packages+=("${portable[@]}") ;;
windows) packages+=("${windows[@]}") ;;
web) packages+=("${web[@]}") ;;
all) packages+=("${portable[@]}" "${windows[@]}" "${web[@]}") ;;
esac
if [ "$set_name" = all ]; then packages+=("${tests[@]}"); fi

# Each package once, where two sets share it.
declare -A named=()
unique=()
for p in "${packages[@]}"; do
  [ -n "${named[$p]:-}" ] || unique+=("$p")
  named[$p]=1
done
packages=("${unique[@]}")

if [ $list -eq 1 ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  sudo_if_needed apt-get update
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi
