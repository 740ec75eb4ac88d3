#!/usr/bin/env bash
# Builds the browser release, build/web/quillane-<version>-web.zip: a page
# (index.html), the program compiled to WebAssembly with Debian's emscripten
# (quillane.js, quillane.wasm), and the media generated here by the project's
# own generator, packed into one file the page loads (quillane-data.js,
# quillane-data.data). Plain static files: any web server serves them, with
# no headers of its own and no threads in the page.
#
# The built libraries are kept in the release cache's web folder, and the
# sources in its sources folder (the other releases' too), each under a name
# that says what it holds, so a second run, from any clone, rebuilds only the
# program. Emscripten's own cache and config are the checkout's, in
# build/web/cache, where the web preset finds them.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
. scripts/lib/source-packages.sh
. scripts/lib/release-archive.sh
. scripts/lib/media.sh
. scripts/lib/emscripten.sh

started=$(date +%s)
phase_start=$started
# Each phase's time, as it ends.
phase_done() {
  local now
  now=$(date +%s)
  echo "  ($1: $((now - phase_start)) s)"
  phase_start=$now
}

bash scripts/install-deps.sh web
phase_done "packages"

out=$repo/build/web
cache_root=$(release_cache_dir)
lock_release_cache "$cache_root"
cache=$cache_root/web
mkdir -p "$cache" "$out"

# Emscripten, with a cache of the build's own beside Debian's frozen one.
emscripten_env "$out/cache"
phase_done "emscripten set-up"

# The libraries' sources, fetched once for every release.
shared=$cache_root/sources
fetched=$(fetch_library_sources "$shared" "${web_library_source_packages[@]}")
mapfile -t sources <<<"$fetched"
phase_done "sources"

build_libraries() {
  local prefix=$1
  bash scripts/lib/build-libraries.sh web "$prefix" "$cache/work" "${sources[@]}" || return
  rm -rf "$cache/work"
}
# Named by what goes into them: the sources, the recipes and the compiler.
key=$(
  printf '%s\n' "${sources[@]}"
  cat scripts/lib/build-libraries.sh scripts/lib/emscripten.sh
  dpkg-query -W -f='${Package} ${Version}\n' emscripten binaryen
)
prefix=$(libraries_once "$cache" "$key" "$out/libraries.log" build_libraries)
phase_done "libraries"

# The program, against those libraries (the preset `web`): a build folder of
# its own for each set of them, as CMake keeps what it found.
program=$out/program-${prefix##*-}
for old in "$out"/program-*; do
  [ "$old" = "$program" ] || rm -rf "$old"
done
echo "Building quillane.wasm"
{
  PKG_CONFIG_LIBDIR=$prefix/lib/pkgconfig cmake --preset web -B "$program" -DCMAKE_FIND_ROOT_PATH="$prefix" &&
    cmake --build "$program" -j 2 --target quillane
} >"$out/program.log" 2>&1 || {
  tail -n 40 "$out/program.log" >&2
  exit 1
}
phase_done "program"

# The media, made once by the project's own generator for the tests and
# every release, packed into one file the page fetches with a progress bar.
echo "Generating the media"
media=$(generated_media "$repo")
phase_done "media"

version=$(project_version "$repo")
name=quillane-$version-web
stage=$out/stage/$name
rm -rf "$out/stage"
mkdir -p "$stage"
# The program reads ./data from the root of the page's file system.
(cd "$media" && python3 "$(em-config EMSCRIPTEN_ROOT)/tools/file_packager.py" "$stage/quillane-data.data" \
  --preload data@/data --js-output="$stage/quillane-data.js" --no-node) >/dev/null 2>"$out/packager.log" || {
  cat "$out/packager.log" >&2
  exit 1
}
cp "$program/src/driver/quillane.js" "$program/src/driver/quillane.wasm" "$stage/"
cp web/index.html web/quillane-page.js web/quillane-page.css "$stage/"
cp packaging/copyright "$stage/COPYRIGHT.txt"
for source in "${sources[@]}"; do
  mkdir -p "$stage/licences"
  cp "${source#*=}/debian/copyright" "$stage/licences/${source%%=*}.txt"
done

archive=$out/$name.zip
reproducible_zip "$out/stage" "$name" "$archive"
phase_done "page and archive"
for f in "$stage"/quillane.wasm "$stage"/quillane.js "$stage"/quillane-data.data; do
  echo "  $(basename "$f"): $(($(stat -c %s "$f") / 1024)) KiB"
done
echo "Written $archive: $(($(stat -c %s "$archive") / 1024)) KiB in $(($(date +%s) - started)) s"
