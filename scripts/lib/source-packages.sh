# Debian roots and Debian source packages, for the builds that carry their own
# libraries (the portable Linux release, and later the Windows one). Sourced by
# bash scripts; every function writes only under the folders it is given and
# leaves the machine's apt set-up alone.

# The Debian mirror this machine's apt already uses (the first non-security
# one), from one-line sources (*.list) or deb822 sources (*.sources).
# usage: debian_mirror [APT_DIR]   (/etc/apt)
debian_mirror() {
  local etc=${1:-/etc/apt} files=() f uri
  for f in "$etc/sources.list" "$etc"/sources.list.d/*.list "$etc"/sources.list.d/*.sources; do
    [ -f "$f" ] && files+=("$f")
  done
  uri=$(
    for f in "${files[@]}"; do
      case "$f" in
      *.sources) sed -n 's/^URIs:[[:space:]]*//p' "$f" | tr ' ' '\n' ;;
      *) sed -n 's/^deb\(-src\)\?[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\).*/\3/p' "$f" ;;
      esac
    done | grep -v -- '-security' | grep -m1 .
  ) || true
  if [ -z "$uri" ]; then
    echo "no Debian mirror found in the apt sources of $etc" >&2
    return 1
  fi
  echo "${uri%/}"
}

# The folder the release builds keep between runs, outside any checkout, so
# that every clone on this machine (CI's fresh one too) shares what was
# fetched and built, each part named by what went into it: QUILLANE_CACHE,
# else the user's cache folder.
release_cache_dir() {
  local dir=${QUILLANE_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quillane}
  mkdir -p "$dir" && realpath "$dir"
}

# Holds the cache's lock until the calling script ends: two builds at once
# would fill or clear the same folders. usage: lock_release_cache DIR
lock_release_cache() {
  exec {release_cache_lock}>"$1/.lock"
  if ! flock -n "$release_cache_lock"; then
    echo "waiting for another build that uses $1" >&2
    flock "$release_cache_lock"
  fi
}

# Runs a command as root: directly when we are, through sudo otherwise.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# apt-get with its own source list, lists, cache and state under DIR: it reads
# and changes nothing of the machine's apt. usage: private_apt DIR apt-get-args...
private_apt() {
  local dir
  dir=$(realpath "$1")
  shift
  apt-get -q \
    -o Dir::Etc::SourceList="$dir/sources.list" \
    -o Dir::Etc::SourceParts="$dir/sources.list.d" \
    -o Dir::State::Lists="$dir/lists" \
    -o Dir::State::Status=/dev/null \
    -o Dir::Cache="$dir/cache" \
    -o APT::Sandbox::User="$(id -un)" \
    "$@"
}

# Prepares DIR to fetch the source and binary packages of the Debian releases
# named (e.g. bookworm), and reads their lists. usage: source_packages_init DIR SUITE...
source_packages_init() {
  local dir=$1 mirror suite
  shift
  mirror=$(debian_mirror)
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  : >"$dir/sources.list"
  for suite in "$@"; do
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
    echo "deb [arch=amd64 signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $mirror $suite main"
  done >"$dir/sources.list.d/sources.list"
  private_apt "$dir" update >/dev/null
}

# The libraries the builds that carry their own take from Debian's source
# packages, in the order they are built.
library_source_packages=(kissfft libpng1.6 libjpeg-turbo mpg123 x264 ffmpeg libsdl2)
# The browser build's: no video encoding, no SDL, and zlib (for libpng) of its own.
web_library_source_packages=(zlib kissfft libpng1.6 libjpeg-turbo mpg123)

# One apt state and one fetch of those sources for every such build: Debian
# 12's, as the Linux program is developed against, or Debian 13's where the
# mirror lacks a file of Debian 12's. Prepares DIR/apt and fills DIR/src
# (kept between runs); prints NAME=FOLDER a line. The packages named, or
# library_source_packages.
# usage: fetch_library_sources DIR [NAME...]
fetch_library_sources() {
  local dir=$1 package tree packages
  shift
  packages=("$@")
  [ ${#packages[@]} -gt 0 ] || packages=("${library_source_packages[@]}")
  source_packages_init "$dir/apt" bookworm trixie || return
  for package in "${packages[@]}"; do
    tree=$(fetch_source_package "$dir/apt" "$package" "$dir/src" bookworm trixie) || return
    echo "$package=$tree"
  done
}

# The project's version, from its CMakeLists.txt. usage: project_version REPO
project_version() {
  sed -n 's/^project(quillane VERSION \([0-9.]*\).*/\1/p' "$1/CMakeLists.txt"
}

# The version of a source package in a release, as its lists tell.
# usage: source_package_version DIR NAME SUITE
source_package_version() {
  private_apt "$1" --print-uris source "$2/$3" 2>/dev/null |
    sed -n "s/^Selected version '\\([^']*\\)'.*/\\1/p"
}

# Fetches a source package and unpacks it, patches applied, into
# OUT/NAME-VERSION unless it is there already; prints that folder. The first
# release named whose files can all be fetched gives it (a mirror may lack one
# file of a release). usage: fetch_source_package DIR NAME OUT SUITE...
fetch_source_package() {
  local dir=$1 name=$2 out=$3 suite version tree
  shift 3
  mkdir -p "$out"
  dir=$(realpath "$dir")
  out=$(realpath "$out")
  for suite in "$@"; do
    version=$(source_package_version "$dir" "$name" "$suite")
    [ -n "$version" ] || continue
    tree="$out/$name-${version#*:}"
    if [ -f "$tree/.unpacked" ]; then
      echo "$tree"
      return 0
    fi
    rm -rf "$tree" "$out/download-$name"
    mkdir -p "$out/download-$name"
    if (cd "$out/download-$name" && private_apt "$dir" source --download-only "$name/$suite" >/dev/null 2>&1 &&
      dpkg-source --no-check -x ./*.dsc "$tree" >/dev/null 2>&1); then
      rm -rf "$out/download-$name"
      touch "$tree/.unpacked"
      echo "$tree"
      return 0
    fi
    rm -rf "$tree" "$out/download-$name"
  done
  echo "cannot fetch the source package $name from ${*}" >&2
  return 1
}

# Fetches a binary package of a release and unpacks its files (not its
# scripts) into OUT/NAME-VERSION unless there already; prints that folder.
# usage: fetch_binary_package DIR NAME SUITE OUT
fetch_binary_package() {
  local dir=$1 name=$2 suite=$3 out=$4 version tree
  mkdir -p "$out"
  dir=$(realpath "$dir")
  out=$(realpath "$out")
  # The file apt would fetch is NAME_VERSION_ARCH.deb.
  version=$(private_apt "$dir" --print-uris download "$name/$suite" 2>/dev/null |
    sed -n "s/^'[^']*' ${name}_\\([^_]*\\)_.*/\\1/p")
  if [ -z "$version" ]; then
    echo "no package $name in $suite" >&2
    return 1
  fi
  tree="$out/$name-${version#*:}"
  if [ ! -f "$tree/.unpacked" ]; then
    rm -rf "$tree" "$out/download-$name"
    mkdir -p "$out/download-$name"
    (cd "$out/download-$name" && private_apt "$dir" download "$name/$suite" >/dev/null &&
      dpkg-deb -x ./*.deb "$tree") || return 1
    rm -rf "$out/download-$name"
    touch "$tree/.unpacked"
  fi
  echo "$tree"
}

# Makes a minimal Debian root (minbase) of a release with the packages named,
# in DIR; a root of that release already there only gets the packages it lacks.
# usage: make_debian_root DIR SUITE PACKAGE...
make_debian_root() {
  local dir=$1 suite=$2 missing=() p
  shift 2
  if [ -f "$dir/.debian-release" ] && [ "$(cat "$dir/.debian-release")" = "$suite" ]; then
    for p in "$@"; do
      as_root chroot "$dir" dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q 'ok installed' || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    in_root "$dir" env DEBIAN_FRONTEND=noninteractive apt-get -q -y --no-install-recommends install "${missing[@]}" >>"$dir.log" 2>&1 || {
      tail -n 20 "$dir.log" >&2
      return 1
    }
    return 0
  fi
  as_root rm -rf "$dir"
  mkdir -p "$(dirname "$dir")"
  as_root debootstrap --variant=minbase --include="$(printf '%s\n' "$@" | paste -sd, -)" "$suite" "$dir" "$(debian_mirror)" >"$dir.log" 2>&1 || {
    tail -n 20 "$dir.log" >&2
    return 1
  }
  echo "$suite" | as_root tee "$dir/.debian-release" >/dev/null
}

# Runs a command inside a root made by make_debian_root (see in-root.sh), with
# the folders in the array ROOT_BINDS (SOURCE:TARGET) bound in too.
# usage: in_root DIR COMMAND...
in_root() {
  local dir=$1 bind args=()
  shift
  for bind in ${ROOT_BINDS[@]+"${ROOT_BINDS[@]}"}; do args+=(--bind "$bind"); done
  "$(dirname "${BASH_SOURCE[0]}")/in-root.sh" "$dir" ${args[@]+"${args[@]}"} -- "$@"
}

# The folder of libraries built from KEY (the text of everything that goes
# into them) under CACHE, named prefix-<the key's hash>, which it prints. Unless
# a complete one is there it is made afresh and filled by BUILD..., run with
# the folder as its last argument and its output in LOG; the folders of other
# keys are of no more use and go. usage: libraries_once CACHE KEY LOG BUILD...
libraries_once() {
  local cache=$1 key=$2 log=$3
  shift 3
  local prefix
  prefix=$cache/prefix-$(sha256sum <<<"$key" | cut -c1-16)
  if [ ! -f "$prefix/.complete" ]; then
    echo "Building the libraries in $prefix" >&2
    rm -rf "$prefix"
    mkdir -p "$prefix"
    "$@" "$prefix" >"$log" 2>&1 || {
      tail -n 40 "$log" >&2
      echo "building the libraries failed; the whole log is $log" >&2
      return 1
    }
    touch "$prefix/.complete"
  fi
  local old
  for old in "$cache"/prefix-*; do
    [ "$old" = "$prefix" ] || rm -rf "$old"
  done
  echo "$prefix"
}
