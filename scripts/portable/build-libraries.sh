#!/usr/bin/env bash
# Builds, inside the Debian 11 root, the libraries the portable program carries:
# static, position-independent, installed under PREFIX, with only what the
# program uses. Each recipe is one Debian source tree, unpacked by
# build-portable.sh.
#
# usage: build-libraries.sh PREFIX WORKDIR NAME=SOURCE-TREE...
set -euo pipefail
prefix=$1
work=$2
shift 2
declare -A tree
for arg in "$@"; do tree[${arg%%=*}]=${arg#*=}; done

export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export CFLAGS="-O2 -fPIC" CXXFLAGS="-O2 -fPIC"
jobs=2
cmake_static=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
  -DCMAKE_INSTALL_LIBDIR=lib -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DCMAKE_PREFIX_PATH="$prefix")

# A fresh copy of the source tree to build in, so the cache stays pristine.
build_dir() {
  rm -rf "$work/$1"
  cp -a "${tree[$1]}" "$work/$1"
  cd "$work/$1"
}

build_kissfft() {
  build_dir kissfft
  cmake -S . -B build "${cmake_static[@]}" -DKISSFFT_DATATYPE=float -DKISSFFT_STATIC=ON \
    -DKISSFFT_TEST=OFF -DKISSFFT_TOOLS=OFF -DKISSFFT_PKGCONFIG=ON
  cmake --build build -j $jobs && cmake --install build
}

build_libpng() {
  build_dir libpng1.6
  # zlib is Debian 11's own static library.
  cmake -S . -B build "${cmake_static[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
    -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY=/usr/lib/x86_64-linux-gnu/libz.a
  cmake --build build -j $jobs && cmake --install build
}

build_libjpeg_turbo() {
  build_dir libjpeg-turbo
  # Its own install rules take a relative library folder as the build's.
  cmake -S . -B build "${cmake_static[@]}" -DCMAKE_INSTALL_LIBDIR="$prefix/lib" \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
  cmake --build build -j $jobs && cmake --install build
}

build_mpg123() {
  build_dir mpg123
  ./configure --prefix="$prefix" --disable-shared --enable-static --with-pic \
    --disable-components --enable-libmpg123
  make -j $jobs && make install
}

build_x264() {
  build_dir x264
  ./configure --prefix="$prefix" --enable-static --enable-pic --disable-cli --disable-opencl \
    --disable-avs --disable-swscale --disable-lavf --disable-ffms --disable-gpac --disable-lsmash
  make -j $jobs && make install
}

build_ffmpeg() {
  build_dir ffmpeg
  # What the capture uses: x264 and AAC encoders, the MP4, QuickTime and
  # Matroska muxers writing files, and the resampler; nothing found by itself.
  ./configure --prefix="$prefix" --enable-static --disable-shared --enable-pic \
    --enable-gpl --disable-autodetect --disable-programs --disable-doc --disable-network \
    --disable-avdevice --disable-avfilter --disable-swscale --disable-postproc \
    --disable-everything --enable-libx264 --enable-encoder=libx264,aac \
    --enable-muxer=mp4,mov,matroska --enable-protocol=file \
    --pkg-config-flags=--static --extra-cflags="-I$prefix/include" --extra-ldflags="-L$prefix/lib"
  make -j $jobs && make install
}

build_sdl2() {
  build_dir libsdl2
  # The display and sound libraries are opened at run time, where they are:
  # X11, Wayland, PulseAudio, PipeWire, ALSA. Not XInput 2 (nor XFixes, whose
  # pointer barriers need its types): SDL 2.26 calls it without asking whether
  # libXi was there (a full screen window crashed on closing where it was not),
  # and the presentation reads no mouse.
  ./configure --prefix="$prefix" --disable-shared --enable-static --with-pic \
    --enable-video-x11 --enable-x11-shared --enable-video-wayland --enable-wayland-shared \
    --enable-pulseaudio --enable-pulseaudio-shared --enable-pipewire --enable-pipewire-shared \
    --enable-alsa --enable-alsa-shared --disable-jack --disable-sndio --disable-esd --disable-arts \
    --disable-nas --disable-video-kmsdrm --disable-libudev --disable-rpath --disable-video-x11-xinput --disable-video-x11-xfixes
  make -j $jobs && make install
}

mkdir -p "$prefix" "$work"
build_kissfft
build_libpng
build_libjpeg_turbo
build_mpg123
build_x264
build_ffmpeg
build_sdl2
