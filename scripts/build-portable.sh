#!/usr/bin/env bash
# Builds the portable Linux release, build/portable/quillane-<version>-linux-x86_64.tar.gz:
# the program built in a Debian 11 root (glibc 2.31) with its libraries built
# static from Debian's source packages, the media generated here by the
# project's own generator, the manual page, the icons, a menu entry and the
# README. Unpacked anywhere, it plays from its own folder.
#
# The root and the built libraries are kept in the release cache's portable
# folder, and the sources in its sources folder (the other releases' too),
# each under a name that says what it holds, so a second run, from any clone,
# rebuilds only the program. Needs root (debootstrap, chroot), through sudo when not run as root.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh
. scripts/lib/media.sh

bash scripts/install-deps.sh portable

out=$repo/build/portable
cache_root=$(release_cache_dir)
lock_release_cache "$cache_root"
cache=$cache_root/portable
mkdir -p "$cache" "$out"

# The build root: Debian 11's compiler and CMake, and the headers of what the
# program and SDL open at run time (GL, X11, Wayland, sound servers).
root=$cache/build-root-bullseye
make_debian_root "$root" bullseye \
  build-essential cmake ninja-build pkg-config nasm \
  libgl-dev libegl-dev libgles-dev libglu1-mesa-dev zlib1g-dev \
  libpulse-dev libasound2-dev libdbus-1-dev \
  libx11-dev libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxinerama-dev \
  libxss-dev libxxf86vm-dev libxfixes-dev \
  libwayland-dev wayland-protocols libxkbcommon-dev \
  libpipewire-0.3-0
# (SDL's configure finds the PipeWire library's name there, to open it by that
# name at run time rather than link it.)
ROOT_BINDS=("$repo:$repo" "$cache_root:$cache_root")

# The libraries' sources, fetched once for this build and the Windows one.
shared=$cache_root/sources
fetched=$(fetch_library_sources "$shared")
mapfile -t sources <<<"$fetched"
# PipeWire's client headers, as Debian 12 ships them: the program needs 0.3.50's
# interface (Debian 11 has 0.3.19) and opens the library itself at run time.
# CLI11, headers only, as the program is developed against (Debian 11 has none).
headers=()
for package in libpipewire-0.3-dev libspa-0.2-dev libcli11-dev; do
  headers+=("$(fetch_binary_package "$shared/apt" "$package" bookworm "$shared/deb")")
done

# The libraries: the headers fetched above, then the recipes in the root.
# (Run where a failure does not end the script: each step says so itself.)
build_libraries() {
  local prefix=$1 tree pc
  mkdir -p "$prefix/lib/pkgconfig" "$prefix/include" || return
  for tree in "${headers[@]}"; do
    cp -a "$tree"/usr/include/. "$prefix/include/" || return
    for pc in "$tree"/usr/lib/x86_64-linux-gnu/pkgconfig/*.pc; do
      [ -f "$pc" ] || continue
      sed "s|^prefix=.*|prefix=$prefix|; s|^libdir=.*|libdir=$prefix/lib|" "$pc" \
        >"$prefix/lib/pkgconfig/$(basename "$pc")" || return
    done
  done
  in_root "$root" bash "$repo/scripts/lib/build-libraries.sh" linux "$prefix" "$cache/work" "${sources[@]}" || return
  rm -rf "$cache/work"
}
# Their folder is named by what goes into it: the sources, the headers, the
# recipes and the root's own packages.
key=$(
  printf '%s\n' "${sources[@]}" "${headers[@]}"
  cat scripts/lib/build-libraries.sh "$root/.debian-release"
  as_root chroot "$root" dpkg-query -W -f='${Package} ${Version}\n'
)
prefix=$(libraries_once "$cache" "$key" "$out/libraries.log" build_libraries)

# The program, in the root, against those libraries: a build folder of its
# own for each set of them, as CMake keeps what it found.
program=$out/program-${prefix##*-}
for old in "$out"/program-*; do
  [ "$old" = "$program" ] || rm -rf "$old"
done
echo "Building the program in the Debian 11 root"
in_root "$root" bash "$repo/scripts/portable/build-program.sh" "$repo" "$program" "$prefix" \
  >"$out/program.log" 2>&1 || {
  tail -n 40 "$out/program.log" >&2
  exit 1
}

# The media (and icons and manual page), made once by the project's own
# generator for the tests and both releases.
echo "Generating the media"
media=$(generated_media "$repo")

version=$(project_version "$repo")
name=quillane-$version-linux-x86_64
stage=$out/stage/$name
rm -rf "$out/stage"
mkdir -p "$stage/bin" "$stage/share/quillane" "$stage/share/man/man6" "$stage/share/applications" \
  "$stage/share/doc/quillane/libraries"
install -m 0755 "$program/src/driver/quillane" "$stage/bin/quillane"
strip "$stage/bin/quillane"
# The program finds ../share/quillane/data from its real path, so a link
# beside the folders plays too.
ln -s bin/quillane "$stage/quillane"
cp -a "$media/data" "$stage/share/quillane/data"
mkdir -p "$stage/share/icons"
cp -a "$media/icons/hicolor" "$stage/share/icons/"
cp "$media/packaging/quillane.6.gz" "$stage/share/man/man6/"
cp packaging/quillane.desktop "$stage/share/applications/"
cp README.md "$stage/README.md"
cp packaging/copyright "$stage/share/doc/quillane/copyright"
for source in "${sources[@]}"; do
  package=${source%%=*}
  cp "${source#*=}/debian/copyright" "$stage/share/doc/quillane/libraries/$package.copyright"
done
chmod -R u+rwX,go+rX,go-w "$stage"

archive=$out/$name.tar.gz
tar -C "$out/stage" --owner=0 --group=0 --numeric-owner --sort=name -czf "$archive.partial" "$name"
mv "$archive.partial" "$archive"
media=$(tar -C "$stage/share/quillane" -cf - data | gzip -c | wc -c)
echo "Written $archive: $(($(stat -c %s "$archive") / 1024)) KiB, of which the media $((media / 1024)) KiB" \
  "and the program $(($(gzip -c "$stage/bin/quillane" | wc -c) / 1024)) KiB (each compressed alone)"
