#!/usr/bin/env bash
# Installs every Debian package quillane needs to build, test, play, capture and package.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  clang libclang-rt-14-dev
  libsdl2-dev libgl-dev libglu1-mesa-dev libegl-dev libgl1-mesa-dri
  libjpeg-dev libpng-dev libmpg123-dev libmp3lame-dev libkissfft-dev
  libfreetype-dev fonts-dejavu-core
  ffmpeg libavcodec-dev libavformat-dev libavutil-dev libswresample-dev
  libcli11-dev libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth
  dpkg-dev lintian desktop-file-utils appstream man-db groff-base bsdextrautils
  # The live rig: a sound server with a null sink and its tools, a real X
  # server that can switch modes, X tools to drive and inspect windows, and
  # the core fonts SDL's message boxes draw with.
  pulseaudio pulseaudio-utils libpulse-dev libx11-dev
  xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils x11-utils xdotool xfonts-base
)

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
