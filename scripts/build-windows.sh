#!/usr/bin/env bash
# Builds the Windows release, build/windows/quillane-<version>-win64.zip:
# quillane.exe cross-built with Debian's mingw-w64, its libraries built static
# from Debian's source packages, the media generated here by the project's own
# generator, and a short README.txt. Unpacked anywhere, it plays from its own
# folder.
#
# The built libraries are kept in the release cache's windows folder, and the
# sources in its sources folder (the other releases' too), each under a name
# that says what it holds, so a second run, from any clone, rebuilds only the
# program.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh
. scripts/lib/release-archive.sh
. scripts/lib/media.sh

bash scripts/install-deps.sh windows

out=$repo/build/windows
cache_root=$(release_cache_dir)
lock_release_cache "$cache_root"
cache=$cache_root/windows
toolchain=$repo/cmake/mingw-w64-x86_64.cmake
mkdir -p "$cache" "$out"

# The libraries' sources, fetched once for this build and the portable one.
shared=$cache_root/sources
fetched=$(fetch_library_sources "$shared")
mapfile -t sources <<<"$fetched"
# CLI11, headers only.
cli11=$(fetch_binary_package "$shared/apt" libcli11-dev bookworm "$shared/deb")

# The libraries: CLI11's headers, then the recipes.
# (Run where a failure does not end the script: each step says so itself.)
build_libraries() {
  local prefix=$1
  mkdir -p "$prefix/include" && cp -a "$cli11"/usr/include/. "$prefix/include/" || return
  bash scripts/lib/build-libraries.sh windows "$prefix" "$cache/work" "${sources[@]}" || return
  rm -rf "$cache/work"
}
# Their folder is named by what goes into it: the sources, the recipes, the
# toolchain file and the cross compiler.
key=$(
  printf '%s\n' "${sources[@]}" "$cli11"
  cat scripts/lib/build-libraries.sh "$toolchain"
  dpkg-query -W -f='${Package} ${Version}\n' g++-mingw-w64-x86-64-posix libz-mingw-w64-dev nasm
)
prefix=$(libraries_once "$cache" "$key" "$out/libraries.log" build_libraries)

# The program, against those libraries: a build folder of its own for each
# set of them, as CMake keeps what it found. Everything is linked in statically
# (libgcc, libstdc++, winpthread too): the exe needs only Windows' own DLLs.
program=$out/program-${prefix##*-}
for old in "$out"/program-*; do
  [ "$old" = "$program" ] || rm -rf "$old"
done
mkdir -p "$program"
# pkg-config answers from the libraries' folder alone, with their own dependencies.
printf '#!/bin/sh\nPKG_CONFIG_LIBDIR=%s/lib/pkgconfig exec pkg-config --static "$@"\n' "$prefix" >"$program/pkg-config"
chmod +x "$program/pkg-config"
echo "Building quillane.exe"
{
  cmake -S . -B "$program" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DQUILLANE_TESTS=OFF -DQUILLANE_BENCHMARKS=OFF -DQUILLANE_MEDIA=OFF -DQUILLANE_WERROR=ON \
    -DCMAKE_FIND_ROOT_PATH="$prefix" -DPKG_CONFIG_EXECUTABLE="$program/pkg-config" \
    -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a -DCMAKE_EXE_LINKER_FLAGS="-static" &&
    cmake --build "$program" -j 2 --target quillane
} >"$out/program.log" 2>&1 || {
  tail -n 40 "$out/program.log" >&2
  exit 1
}

# The media (and icons and manual page), made once by the project's own
# generator for the tests and both releases.
echo "Generating the media"
media=$(generated_media "$repo")

version=$(project_version "$repo")
name=quillane-$version-win64
stage=$out/stage/$name
rm -rf "$out/stage"
mkdir -p "$stage/licences"
x86_64-w64-mingw32-strip -o "$stage/quillane.exe" "$program/src/driver/quillane.exe"
cp -a "$media/data" "$stage/data"
# Windows' own line ends, for Notepad.
sed 's/$/\r/' packaging/windows/README.txt >"$stage/README.txt"
sed 's/$/\r/' packaging/copyright >"$stage/licences/quillane.txt"
for source in "${sources[@]}"; do
  package=${source%%=*}
  sed 's/$/\r/' "${source#*=}/debian/copyright" >"$stage/licences/$package.txt"
done

archive=$out/$name.zip
reproducible_zip "$out/stage" "$name" "$archive"
echo "Written $archive: $(($(stat -c %s "$archive") / 1024)) KiB"
