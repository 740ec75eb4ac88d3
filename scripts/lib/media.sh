# The media, icons and manual page the releases carry, made by the project's
# own generator once: in the release build when there is one (the tests built
# them there already), else in build/media. Sourced by bash scripts.
# usage: generated_media REPO   (prints the build folder holding data/, icons/, packaging/)
generated_media() {
  local repo=$1 media=$1/build/release
  if [ ! -f "$media/CMakeCache.txt" ]; then
    media=$repo/build/media
    cmake -S "$repo" -B "$media" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLANE_TESTS=OFF \
      -DQUILLANE_BENCHMARKS=OFF >/dev/null || return
  fi
  cmake --build "$media" -j 2 --target quillane_media_data quillane_packaging >/dev/null || return
  echo "$media"
}
