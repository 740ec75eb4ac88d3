#!/usr/bin/env bash
# Builds the Windows release, build/windows/quillane-<version>-win64.zip:
# quillane.exe cross-built with Debian's mingw-w64, its libraries built static
# from Debian's source packages, the media generated here by the project's own
# generator, and a short README.txt. Unpacked anywhere, it plays from its own
# folder.
#
# The sources and the built libraries are kept in build/windows/cache, each
# under a name that says what it holds, so a second run rebuilds only the
# program.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh

bash scripts/install-deps.sh windows

out=$repo/build/windows
cache=$out/cache
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
mkdir -p "$cache"

# Debian 12's sources, as the Linux program is developed against; Debian 13's
# where the mirror lacks a file of Debian 12's.
source_packages_init "$cache/apt" bookworm trixie
sources=()
for package in kissfft libpng1.6 libjpeg-turbo mpg123 x264 ffmpeg libsdl2; do
  sources+=("$package=$(fetch_source_package "$cache/apt" "$package" "$cache/src" bookworm trixie)")
done
# CLI11, headers only.
cli11=$(fetch_binary_package "$cache/apt" libcli11-dev bookworm "$cache/deb")

# The libraries' folder is named by what goes into it: the sources, the
# recipes, the toolchain file and the cross compiler.
key=$(
  printf '%s\n' "${sources[@]}" "$cli11"
  cat scripts/windows/build-libraries.sh "$toolchain"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm
)
prefix=$cache/prefix-$(sha256sum <<<"$key" | cut -c1-16)
if [ ! -f "$prefix/.complete" ]; then
  echo "Building the libraries in $prefix"
  rm -rf "$prefix"
  mkdir -p "$prefix/include"
  cp -a "$cli11"/usr/include/. "$prefix/include/"
  bash scripts/windows/build-libraries.sh "$toolchain" "$prefix" "$cache/work" "${sources[@]}" \
    >"$out/libraries.log" 2>&1 || {
    tail -n 40 "$out/libraries.log" >&2
    echo "building the libraries failed; the whole log is $out/libraries.log" >&2
    exit 1
  }
  rm -rf "$cache/work"
  touch "$prefix/.complete"
fi
# Libraries built from other sources or recipes are of no more use.
for old in "$cache"/prefix-*; do
  [ "$old" = "$prefix" ] || rm -rf "$old"
done
