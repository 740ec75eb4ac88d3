# Debian's emscripten set up for a build of our own, offline. Debian ships
# the system libraries prebuilt in a frozen cache and no ports; the cache is
# copied where the build may add to it, and a config of the build's own points
# there. Sourced by bash scripts.

# Exports EM_CONFIG (a config under DIR, the cache copied to DIR/emscripten-cache
# once) and what node needs for emscripten's own scripts and configure checks.
# usage: emscripten_env DIR
emscripten_env() {
  local dir system cache
  mkdir -p "$1"
  dir=$(realpath "$1")
  system=$(em-config EMSCRIPTEN_ROOT 2>/dev/null || echo /usr/share/emscripten)
  cache=$dir/emscripten-cache
  if [ ! -f "$cache/.copied" ]; then
    rm -rf "$cache"
    cp -a "$system/cache" "$cache" && touch "$cache/.copied" || return
  fi
  # Debian's own config, less its frozen cache.
  {
    sed -e '/^FROZEN_CACHE/d' -e '/^CACHE *=/d' "$system/.emscripten"
    printf "\nFROZEN_CACHE = False\nCACHE = '%s'\n" "$cache"
  } >"$dir/emscripten.cfg"
  export EM_CONFIG=$dir/emscripten.cfg
  # Emscripten's JS tools find Debian's node modules there; configure checks
  # run their programs under node, whose fetch must not be tried.
  export NODE_PATH=/usr/share/nodejs
  export NODE_OPTIONS=--no-experimental-fetch
}
